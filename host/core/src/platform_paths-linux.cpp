// The Linux half of platform_paths.h: the environment, the freedesktop base
// folders for the profile and the cache, and the running executable read
// from /proc.
#include <cstdlib>
#include <system_error>

#include "yazvil/app_info.h"
#include "yazvil/platform_paths.h"

namespace fs = std::filesystem;

namespace yazvil {
namespace {

// Finds the user's data and cache folders and the path of the running program. Both folder lookups
// go through xdgDir, which takes the variable only if it holds an absolute path, then falls back
// to a folder under HOME, and gives nullopt if HOME is unset or empty. profileDir and cacheDir add
// the application id to those bases.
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
    // Copied at once, since a later change to the environment can invalidate the pointer from
    // getenv.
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

std::string_view uninstallerName() { return "uninstall"; }

fs::path executableFromLinkText(std::string linkText) {
  constexpr std::string_view kDeleted = " (deleted)";
  // Linux adds this suffix to the link text once the running file has been unlinked, as when an
  // update replaces it: "/opt/a/b (deleted)" becomes "/opt/a/b".
  if (linkText.ends_with(kDeleted)) linkText.resize(linkText.size() - kDeleted.size());
  return fs::path(linkText);
}

std::optional<fs::path> runningExecutable() {
  std::error_code ec;
  const auto link = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return executableFromLinkText(link.string());
}

}  // namespace yazvil
