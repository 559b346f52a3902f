// What the services need from the operating system and the window: the
// hooks a platform layer fills in (host/gtk/gtk_platform.h on this system; a
// recording fake in the tests).
#pragma once

#include <optional>
#include <string>

#include "yazvil/platform_paths.h"

namespace yazvil {

class HostPlatform {
 public:
  virtual ~HostPlatform() = default;
  // Hands the address to the default handler; an error message on failure.
  virtual std::optional<std::string> openUri(const std::string& uri) = 0;
  // Read once at start; see installKindOf.
  virtual InstallKind installKind() = 0;
  // Both end the process once the current request returns, so no outcome is
  // sent; a relaunch that cannot start the new process returns its error.
  virtual std::optional<std::string> relaunch() = 0;
  virtual void exit(int code) = 0;
};

}  // namespace yazvil
