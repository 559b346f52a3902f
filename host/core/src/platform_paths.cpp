#include "yazvil/platform_paths.h"


#include <cstdlib>
#include <system_error>

#include "yazvil/app_info.h"

namespace fs = std::filesystem;

namespace yazvil {
namespace {

std::optional<fs::path> xdgDir(const EnvLookup& env, const char* variable, const char* fallback) {
  if (auto value = env(variable); value && !value->empty() && fs::path(*value).is_absolute()) {
    return fs::path(*value);
  }
  if (auto home = env("HOME"); home && !home->empty()) return fs::path(*home) / fallback;
  return std::nullopt;
}

}  // namespace

EnvLookup processEnvironment() {
  return [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

std::optional<fs::path> dataHome(const EnvLookup& env) { return xdgDir(env, "XDG_DATA_HOME", ".local/share"); }
std::optional<fs::path> cacheHome(const EnvLookup& env) { return xdgDir(env, "XDG_CACHE_HOME", ".cache"); }

std::optional<fs::path> profileDir(const EnvLookup& env) {
  auto base = dataHome(env);
  if (!base) return std::nullopt;
  return *base / std::string(app::kAppId);
}

std::optional<fs::path> cacheDir(const EnvLookup& env) {
  auto base = cacheHome(env);
  if (!base) return std::nullopt;
  return *base / std::string(app::kAppId);
}

fs::path executableFromLinkText(std::string linkText) {
  constexpr std::string_view kDeleted = " (deleted)";
  if (linkText.ends_with(kDeleted)) linkText.resize(linkText.size() - kDeleted.size());
  return fs::path(linkText);
}

std::optional<fs::path> runningExecutable() {
  std::error_code ec;
  const auto link = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return executableFromLinkText(link.string());
}

bool isPortableExecutable(const std::optional<fs::path>& executable) {
  if (!executable) return false;
  const auto folder = executable->parent_path();
  if (folder.empty()) return false;
  std::error_code ec;
  const auto status = fs::status(folder / "uninstall.exe", ec);
  return ec || !fs::exists(status);
}

std::vector<std::string> relaunchArguments(const fs::path& executable, std::span<const std::string> runningArgs) {
  std::vector<std::string> args{executable.string()};
  if (runningArgs.size() > 1) args.insert(args.end(), runningArgs.begin() + 1, runningArgs.end());
  return args;
}

std::string windowsCommandLine(std::span<const std::string> args) {
  std::string line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (i > 0) line += ' ';
    // The program name is split on quotes alone; paths cannot hold quotes.
    if (i == 0) {
      line += '"' + arg + '"';
      continue;
    }
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) {
      line += arg;
      continue;
    }
    line += '"';
    std::size_t backslashes = 0;
    for (char c : arg) {
      if (c == '\\') {
        ++backslashes;
      } else if (c == '"') {
        line.append(backslashes * 2 + 1, '\\');
        line += '"';
        backslashes = 0;
      } else {
        line.append(backslashes, '\\');
        line += c;
        backslashes = 0;
      }
    }
    line.append(backslashes * 2, '\\');
    line += '"';
  }
  return line;
}

}  // namespace yazvil
