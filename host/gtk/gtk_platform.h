// The platform hooks of the services (yazvil/host_platform.h) on GIO and
// GLib: the default handler of an address, the portable test, relaunch and
// exit. It knows nothing of the window: ending the process goes through the
// `quit` function the window hands in.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "yazvil/host_platform.h"

namespace yazvil::gtk {

// Set for the process a relaunch starts: it waits for this one to let go of
// the profile instead of handing over to it.
inline constexpr const char* kRelaunchEnv = "YAZVIL_RELAUNCH";

class GtkPlatform final : public HostPlatform {
 public:
  // `args`: the process's arguments as it got them; `ownEnvironment`: the
  // variables the host set for itself, kept from the programs `openUri`
  // starts; `quit(code)` ends the event loop once the current request returns.
  GtkPlatform(std::vector<std::string> args, std::vector<std::string> ownEnvironment,
              std::function<void(int code)> quit)
      : args_(std::move(args)), ownEnvironment_(std::move(ownEnvironment)), quit_(std::move(quit)) {}

  std::optional<std::string> openUri(const std::string& uri) override;
  InstallKind installKind() override;
  std::optional<std::string> relaunch() override;
  void exit(int code) override { quit_(code); }

 private:
  std::vector<std::string> args_;
  std::vector<std::string> ownEnvironment_;
  std::function<void(int code)> quit_;
};

}  // namespace yazvil::gtk
