// The request path: origin, wire form, handler, permission, then the service.
#include "yazvil/services.h"

#include <stdexcept>

#include "yazvil/arguments.h"
#include "yazvil/bridge.h"

namespace yazvil {
namespace {

PermissionSet permissionsOf(std::string window, const std::vector<ServiceGroup>& groups) {
  std::map<std::string, Scope, std::less<>> grants;
  for (const auto& group : groups) {
    for (const auto& operation : group.operations) {
      if (!operation.run) throw std::invalid_argument("operation " + operation.name + " has no handler");
      if (!grants.emplace(operation.name, operation.scope).second) {
        throw std::invalid_argument("operation " + operation.name + " is registered twice");
      }
    }
  }
  return PermissionSet(std::move(window), std::move(grants));
}

}  // namespace

Services::Services(std::string window, std::vector<ServiceGroup> groups)
    : permissions_(permissionsOf(std::move(window), groups)) {
  for (auto& group : groups) {
    for (auto& operation : group.operations) {
      handlers_.emplace(std::move(operation.name), std::move(operation.run));
    }
    pageScripts_.insert(pageScripts_.end(), group.pageScripts.begin(), group.pageScripts.end());
  }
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
  auto& request = std::get<Request>(decoded);
  responder->setRequestId(request.id);
  const auto handler = handlers_.find(request.op);
  if (handler == handlers_.end()) {
    responder->fail("unknown operation " + request.op);
    return;
  }
  try {
    // Every handler's operation is granted, so the grant is there.
    const Scope& scope = permissions_.grants().find(request.op)->second;
    const std::string* address = scope.scoped() ? &stringArg(request.args, scope.addressArg) : nullptr;
    if (auto refusal = permissions_.check(window, request.op, address)) {
      responder->fail(*refusal);
      return;
    }
    // The handler gets the address in the form that was checked, so what it
    // hands on is exactly what passed.
    if (address != nullptr) {
      auto checked = PermissionSet::normalized(*address);
      request.args[scope.addressArg] = std::move(*checked);
    }
    handler->second(request.args, responder);
  } catch (const std::exception& e) {
    responder->fail(request.op + ": " + e.what());
  }
}

}  // namespace yazvil
