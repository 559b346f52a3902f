/*
 * Starts other programs for the running copy and hands web addresses to the shell. Relaunch and
 * setup both build one quoted command line, pass it to startProcess, and call the quit callback
 * only once the new process exists, so a failed start leaves this copy running. Failures come back
 * as text, and an empty optional means success.
 */
#include "win_platform.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cctype>

#include "yazvil/platform_paths.h"
#include "yazvil/update_platform.h"
#include "yazvil/win_text.h"

namespace yazvil::win {
namespace {

// The pointer stays null when the system has no text for the code, so code 5 would then read
// "error 5". System messages end in a line break, which the loop trims so the text fits inside a
// longer line.
std::string systemMessage(DWORD code) {
  wchar_t* text = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = text != nullptr ? narrow(text) : "error " + std::to_string(code);
  LocalFree(text);
  while (!message.empty() && std::isspace(static_cast<unsigned char>(message.back()))) message.pop_back();
  return message;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

}  // namespace

std::optional<std::string> startProcess(const std::filesystem::path& program, const std::string& commandLine,
                                        const std::filesystem::path& workdir, bool relaunched) {
  std::wstring line = widen(commandLine);  // CreateProcessW may write into it
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // The new process inherits this environment; the relaunch mark is set for
  // the call only.
  if (relaunched) SetEnvironmentVariableW(kRelaunchEnv, L"1");
  const BOOL started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE,
                                      CREATE_UNICODE_ENVIRONMENT | CREATE_NEW_PROCESS_GROUP, nullptr,
                                      workdir.empty() ? nullptr : workdir.c_str(), &startup, &process);
  // Read before the mark is cleared, since that call can overwrite the thread's last error.
  const DWORD error = GetLastError();
  if (relaunched) SetEnvironmentVariableW(kRelaunchEnv, nullptr);
  if (!started) return systemMessage(error);
  // Closing these handles does not end the new process; it only gives up this copy's hold on it.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return std::nullopt;
}

std::optional<std::string> WinPlatform::openUri(const std::string& uri) {
  // The services check the address against the window's scope first; this
  // is the last word: the shell would run a file or another scheme's handler.
  if (!startsWithIgnoringCase(uri, "https://") && !startsWithIgnoringCase(uri, "http://")) {
    return "only web addresses are opened";
  }
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", widen(uri).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // ShellExecuteW reports success as a value above 32.
  if (result <= 32) return systemMessage(static_cast<DWORD>(GetLastError()));
  return std::nullopt;
}

InstallKind WinPlatform::installKind() { return installKindOf(runningExecutable(), uninstallerName()); }

std::optional<std::string> WinPlatform::relaunch() {
  const auto executable = runningExecutable();
  if (!executable) return "the running executable cannot be found";
  std::vector<std::string> args = relaunchArguments(*executable, args_);
  // front() needs a non-empty list from relaunchArguments.
  args.front() = pathToUtf8(*executable);
  // The empty folder becomes a null pointer, so the new copy inherits the current directory.
  if (auto error = startProcess(*executable, windowsCommandLine(args), {}, true)) return error;
  quit_(0);
  return std::nullopt;
}

std::optional<std::string> WinPlatform::startSetup(const std::filesystem::path& setup, bool restart) {
  // Drops the program's name: {"yazvil.exe", "a"} gives {"a"}. With no entries, both iterators are
  // end(), which avoids stepping past it.
  const std::vector<std::string> running(args_.size() > 1 ? args_.begin() + 1 : args_.end(), args_.end());
  const auto line = nsisCommandLine(pathToUtf8(setup), restart, running, {});
  if (auto error = startProcess(setup, line, setup.parent_path())) return error;
  quit_(0);
  return std::nullopt;
}

}  // namespace yazvil::win
