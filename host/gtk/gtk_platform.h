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

// WebKit's switch between its DMA-BUF renderer and the shared-memory one.
// The host turns the DMA-BUF one off for itself (see main.cpp) unless the
// learner has chosen either way.
inline constexpr const char* kRendererEnv = "WEBKIT_DISABLE_DMABUF_RENDERER";

class GtkPlatform final : public HostPlatform {
 public:
  // `args`: the process's arguments as it got them; `quit(code)` ends the
  // event loop once the current request returns; `ownEnv`: variables the
  // host set for itself, which programs opened for the learner do not get.
  GtkPlatform(std::vector<std::string> args, std::function<void(int code)> quit,
              std::vector<std::string> ownEnv = {})
      : args_(std::move(args)), quit_(std::move(quit)), ownEnv_(std::move(ownEnv)) {}

  std::optional<std::string> openUri(const std::string& uri) override;
  bool isPortable() override;
  std::optional<std::string> relaunch() override;
  void exit(int code) override { quit_(code); }

 private:
  std::vector<std::string> args_;
  std::function<void(int code)> quit_;
  std::vector<std::string> ownEnv_;
};

}  // namespace yazvil::gtk
