#include "yazvil/services.h"

#include <limits>
#include <stdexcept>

#include "yazvil/app_info.h"
#include "yazvil/bridge.h"

namespace yazvil {
namespace {

struct ArgumentError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

const std::string& stringArg(const nlohmann::json& args, const char* name) {
  const auto it = args.find(name);
  if (it == args.end() || !it->is_string()) {
    throw ArgumentError(std::string("missing text argument ") + name);
  }
  return it->get_ref<const std::string&>();
}

int intArg(const nlohmann::json& args, const char* name, int fallback) {
  const auto it = args.find(name);
  if (it == args.end() || it->is_null()) return fallback;
  if (!it->is_number_integer()) throw ArgumentError(std::string("argument ") + name + " is not an integer");
  const auto value = it->get<std::int64_t>();
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
    throw ArgumentError(std::string("argument ") + name + " is out of range");
  }
  return static_cast<int>(value);
}

}  // namespace

Services::Services(PermissionSet permissions, HostPlatform& platform)
    : permissions_(std::move(permissions)), platform_(platform) {
  services_.emplace("getVersion", Service{nullptr, [](const nlohmann::json&, Responder& r) {
                                            r.succeed(std::string(app::kVersion));
                                          }});
  services_.emplace("openUrl", Service{"url", [this](const nlohmann::json& args, Responder& r) {
                                         // Hand on the address as parsed and checked, not the raw text.
                                         const auto uri = PermissionSet::normalized(stringArg(args, "url"));
                                         if (!uri) throw ArgumentError("unreadable address");
                                         if (auto error = platform_.openUri(*uri)) {
                                           r.fail("cannot open " + *uri + ": " + *error);
                                         } else {
                                           r.succeed(nullptr);
                                         }
                                       }});
  services_.emplace("is_portable", Service{nullptr, [this](const nlohmann::json&, Responder& r) {
                                             r.succeed(platform_.isPortable());
                                           }});
  services_.emplace("relaunch", Service{nullptr, [this](const nlohmann::json&, Responder& r) {
                                          if (auto error = platform_.relaunch()) r.fail("cannot relaunch: " + *error);
                                        }});
  services_.emplace("exit", Service{nullptr, [this](const nlohmann::json& args, Responder&) {
                                      platform_.exit(intArg(args, "code", 0));
                                    }});
}

void Services::handle(std::string_view window, std::string_view documentUrl, std::string_view requestText,
                      const std::shared_ptr<Responder>& responder) {
  // The web view cannot tell us which document sent a message, so nothing is
  // offered while the window shows anything but the application's own origin.
  if (!isPrivateOrigin(documentUrl)) {
    responder->fail("host services are not offered to " + std::string(documentUrl));
    return;
  }
  auto decoded = decodeRequest(requestText);
  if (auto* error = std::get_if<DecodeError>(&decoded)) {
    responder->fail(error->message);
    return;
  }
  const auto& request = std::get<Request>(decoded);
  responder->setRequestId(request.id);
  const auto service = services_.find(request.op);
  if (service == services_.end()) {
    responder->fail("unknown operation " + request.op);
    return;
  }
  try {
    const std::string* address = nullptr;
    if (service->second.addressArg != nullptr) address = &stringArg(request.args, service->second.addressArg);
    if (auto refusal = permissions_.check(window, request.op, address)) {
      responder->fail(*refusal);
      return;
    }
    service->second.run(request.args, *responder);
  } catch (const std::exception& e) {
    responder->fail(request.op + ": " + e.what());
  }
}

}  // namespace yazvil
