// The platform-neutral half of platform_paths.h: the portable test and the
// relaunch arguments, which only need the standard library.
#include "yazvil/platform_paths.h"

#include <system_error>

namespace fs = std::filesystem;

namespace yazvil {

// Tells how the program was installed and builds the arguments to start it again. An executable
// counts as portable when no uninstaller is found beside it, and installKindOf then looks for a
// marker file to tell a system install apart.
bool isPortableExecutable(const std::optional<fs::path>& executable, std::string_view uninstaller) {
  if (!executable) return false;
  const auto folder = executable->parent_path();
  if (folder.empty()) return false;
  std::error_code ec;
  const auto status = fs::status(folder / uninstaller, ec);
  return ec || !fs::exists(status);
}

InstallKind installKindOf(const std::optional<fs::path>& executable, std::string_view uninstaller) {
  // An unknown path is not portable either, so it returns here and the dereference below always
  // has a value.
  if (!isPortableExecutable(executable, uninstaller)) return InstallKind::Installer;
  std::error_code ec;
  const auto marker = executable->parent_path() / kSystemInstallMarker;
  return fs::is_regular_file(marker, ec) ? InstallKind::System : InstallKind::Portable;
}

std::string_view installKindName(InstallKind kind) {
  switch (kind) {
    case InstallKind::Installer: return "installer";
    case InstallKind::Portable: return "portable";
    case InstallKind::System: return "system";
  }
  return "portable";
}

std::vector<std::string> relaunchArguments(const fs::path& executable, std::span<const std::string> runningArgs) {
  std::vector<std::string> args{executable.string()};
  // The first running argument is the old program name, replaced by executable. The size test
  // keeps begin() + 1 valid for an empty span.
  if (runningArgs.size() > 1) args.insert(args.end(), runningArgs.begin() + 1, runningArgs.end());
  return args;
}

std::string windowsArgument(const std::string& arg) {
  // An empty argument needs quotes, or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) return arg;
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
    } else if (c == '"') {
      // Backslashes are special only before a quote: each is doubled and one more escapes the
      // quote, so two before a quote become five.
      out.append(backslashes * 2 + 1, '\\');
      out += '"';
      backslashes = 0;
    } else {
      out.append(backslashes, '\\');
      out += c;
      backslashes = 0;
    }
  }
  // The closing quote follows, so a trailing run is doubled to keep that quote unescaped.
  out.append(backslashes * 2, '\\');
  out += '"';
  return out;
}

std::string windowsCommandLine(std::span<const std::string> args) {
  std::string line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) line += ' ';
    // The program name is split on quotes alone; paths cannot hold quotes.
    line += i == 0 ? '"' + args[i] + '"' : windowsArgument(args[i]);
  }
  return line;
}

}  // namespace yazvil
