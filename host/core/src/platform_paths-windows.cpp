// The Windows half of platform_paths.h: the profile and the cache under the
// user's local application data (never roamed: the web view's storage is
// per machine), the running executable from the loader, and the environment
// read as UTF-16 so a user name outside the ANSI code page survives.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "yazvil/app_info.h"
#include "yazvil/platform_paths.h"
#include "yazvil/win_text.h"

namespace fs = std::filesystem;

namespace yazvil {

EnvLookup processEnvironment() {
  return [](const char* name) -> std::optional<std::string> {
    const wchar_t* value = _wgetenv(widen(name).c_str());
    if (value == nullptr) return std::nullopt;
    return narrow(value);
  };
}

std::optional<fs::path> dataHome(const EnvLookup& env) {
  if (auto value = env("LOCALAPPDATA"); value && !value->empty()) {
    const auto path = pathFromUtf8(*value);
    if (path.is_absolute()) return path;
  }
  if (auto home = env("USERPROFILE"); home && !home->empty()) {
    const auto path = pathFromUtf8(*home);
    if (path.is_absolute()) return path / "AppData" / "Local";
  }
  return std::nullopt;
}

std::optional<fs::path> cacheHome(const EnvLookup& env) { return dataHome(env); }

std::optional<fs::path> profileDir(const EnvLookup& env) {
  auto base = dataHome(env);
  if (!base) return std::nullopt;
  return *base / std::string(app::kAppId);
}

// Inside the profile folder, so one folder holds everything the program
// keeps and the uninstaller's choice to keep or remove it is one folder.
std::optional<fs::path> cacheDir(const EnvLookup& env) {
  auto profile = profileDir(env);
  if (!profile) return std::nullopt;
  return *profile / "cache";
}

std::string_view uninstallerName() { return "uninstall.exe"; }

std::optional<fs::path> runningExecutable() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::nullopt;
    if (length < buffer.size()) {
      buffer.resize(length);
      return fs::path(buffer);
    }
    if (buffer.size() >= 32768) return std::nullopt;  // longer than any Windows path
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace yazvil
