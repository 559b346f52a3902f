// Where the executable and the learner's profile live. The folders and the
// running executable come from the operating system (platform_paths-linux.cpp);
// the portable test and the relaunch arguments are plain logic
// (platform_paths.cpp), the Windows command line included, so that it is
// tested on every system.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace yazvil {

using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// Reads the process environment.
EnvLookup processEnvironment();

// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share.
std::optional<std::filesystem::path> dataHome(const EnvLookup& env);
// $XDG_CACHE_HOME when it is an absolute path, else $HOME/.cache.
std::optional<std::filesystem::path> cacheHome(const EnvLookup& env);

// The web view profile: a fixed folder named after the application
// identifier, never after the executable, so a renamed or replaced
// executable finds the same data.
std::optional<std::filesystem::path> profileDir(const EnvLookup& env);
std::optional<std::filesystem::path> cacheDir(const EnvLookup& env);

// The running executable's path.
std::optional<std::filesystem::path> runningExecutable();
// Linux: the kernel's link text names the executable, and reads
// "<path> (deleted)" once an update replaced the file.
std::filesystem::path executableFromLinkText(std::string linkText);

// The uninstaller the installer leaves beside the executable, which marks
// an installed copy: uninstall.exe on Windows, uninstall on Linux (the
// update installer of update_platform.h places it).
std::string_view uninstallerName();

// A copy is portable unless a file or folder named `uninstaller` stands
// beside the executable. Never fails: an unknown path counts as installed,
// an unreadable marker as portable.
bool isPortableExecutable(const std::optional<std::filesystem::path>& executable, std::string_view uninstaller);

// How this copy came to be where it is, which decides who updates it:
// its own update service (Installer), the learner by hand (Portable), or the
// system's package manager (System), in which case it never looks for
// updates itself.
enum class InstallKind { Installer, Portable, System };

// The note the system's install rules (`cmake --install`, and through them
// the Debian package) place at <prefix>/share/yazvil/, for the program in
// <prefix>/bin; this path is relative to the executable's folder.
inline constexpr std::string_view kSystemInstallMarker = "../share/yazvil/system-install";

// The uninstaller beside the executable makes it Installer (as
// isPortableExecutable, an unknown path included); else the system's note
// makes it System; else it is Portable.
InstallKind installKindOf(const std::optional<std::filesystem::path>& executable, std::string_view uninstaller);
// "installer", "portable" or "system": the answer the page reads.
std::string_view installKindName(InstallKind kind);

// The new process's argument vector: the executable, then the running
// process's arguments without its program name.
std::vector<std::string> relaunchArguments(const std::filesystem::path& executable,
                                           std::span<const std::string> runningArgs);

// One Windows command line that the C runtime splits back into `args`.
std::string windowsCommandLine(std::span<const std::string> args);
// One argument (not the program name) quoted for such a command line.
std::string windowsArgument(const std::string& arg);

}  // namespace yazvil
