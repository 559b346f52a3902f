// The platform hooks of the services (yazvil/host_platform.h) on the Win32
// API: the default handler of an address, the portable test, relaunch,
// starting the setup program, exit. Processes start with CreateProcessW and
// a command line the core quotes (windowsCommandLine), never a shell.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "yazvil/host_platform.h"

namespace yazvil::win {

// Set for the process a relaunch starts: it waits for this one to let go of
// the profile instead of handing over to it.
inline constexpr wchar_t kRelaunchEnv[] = L"YAZVIL_RELAUNCH";

// Starts `commandLine` (its program is the first, quoted, argument) as a
// process of its own; the system's message when it cannot.
std::optional<std::string> startProcess(const std::filesystem::path& program, const std::string& commandLine,
                                        const std::filesystem::path& workdir, bool relaunched = false);

class WinPlatform final : public HostPlatform {
 public:
  // `args`: the process's arguments as it got them (UTF-8); `quit(code)`
  // ends the message loop once the current request returns.
  WinPlatform(std::vector<std::string> args, std::function<void(int code)> quit)
      : args_(std::move(args)), quit_(std::move(quit)) {}

  std::optional<std::string> openUri(const std::string& uri) override;
  InstallKind installKind() override;
  std::optional<std::string> relaunch() override;
  void exit(int code) override { quit_(code); }

  // Starts a downloaded setup program with /P /UPDATE (and /R /ARGS and this
  // process's arguments when `restart`), from its own folder, then ends this
  // copy so the setup can replace it.
  std::optional<std::string> startSetup(const std::filesystem::path& setup, bool restart);

 private:
  std::vector<std::string> args_;
  std::function<void(int code)> quit_;
};

}  // namespace yazvil::win
