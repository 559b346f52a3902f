// The permission check that runs before every service.
#include "yazvil/permissions.h"

#include <algorithm>

namespace yazvil {

// Decides whether a window may run an operation, and on which addresses. One window's name and its
// grants are fixed at construction; check answers with a refusal text, or nullopt when the request
// may go on.
PermissionSet::PermissionSet(std::string window, std::map<std::string, Scope, std::less<>> grants)
    : window_(std::move(window)), grants_(std::move(grants)) {}

std::optional<std::string> PermissionSet::check(std::string_view window, std::string_view operation,
                                                const std::string* address) const {
  // Another window is treated like a missing grant, so both end in the same refusal.
  const auto grant = window == window_ ? grants_.find(operation) : grants_.end();
  if (grant == grants_.end()) {
    return "operation " + std::string(operation) + " is not permitted for window " + std::string(window);
  }
  const Scope& scope = grant->second;
  if (!scope.scoped()) return std::nullopt;
  if (address == nullptr) return "operation " + std::string(operation) + " needs an address";
  const auto url = parseUrl(*address);
  // An address that does not parse matches no pattern and is refused.
  const bool allowed = url && std::any_of(scope.patterns.begin(), scope.patterns.end(),
                                          [&](const UrlPattern& p) { return p.matches(*url); });
  if (!allowed) return "the address " + *address + " is not permitted for " + std::string(operation);
  return std::nullopt;
}

// Services::handle uses the result without testing it, which holds because check has already
// parsed the same address.
std::optional<std::string> PermissionSet::normalized(const std::string& address) {
  auto url = parseUrl(address);
  if (!url) return std::nullopt;
  return std::move(url->normalized);
}

}  // namespace yazvil
