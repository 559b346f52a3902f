// The host services offered through the bridge, behind the permission set.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "yazvil/permissions.h"
#include "yazvil/responder.h"

namespace yazvil {

// What the services need from the operating system and the window.
class HostPlatform {
 public:
  virtual ~HostPlatform() = default;
  // Hands the address to the default handler; an error message on failure.
  virtual std::optional<std::string> openUri(const std::string& uri) = 0;
  virtual bool isPortable() = 0;
  // Both end the process once the current request returns, so no outcome is
  // sent; a relaunch that cannot start the new process returns its error.
  virtual std::optional<std::string> relaunch() = 0;
  virtual void exit(int code) = 0;
};

class Services {
 public:
  Services(PermissionSet permissions, HostPlatform& platform);

  // One bridge request from `window`, whose top document is at `documentUrl`.
  void handle(std::string_view window, std::string_view documentUrl, std::string_view requestText,
              const std::shared_ptr<Responder>& responder);

 private:
  struct Service {
    const char* addressArg;  // argument checked against the scope, or nullptr
    std::function<void(const nlohmann::json& args, Responder& responder)> run;
  };

  PermissionSet permissions_;
  HostPlatform& platform_;
  std::map<std::string, Service, std::less<>> services_;
};

}  // namespace yazvil
