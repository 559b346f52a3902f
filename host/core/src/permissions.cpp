#include "yazvil/permissions.h"

#include <algorithm>

#include "yazvil/app_info.h"

namespace yazvil {

PermissionSet::PermissionSet(std::string window, std::vector<Grant> grants)
    : window_(std::move(window)), grants_(std::move(grants)) {}

const Grant* PermissionSet::grantFor(std::string_view operation) const {
  for (const auto& grant : grants_) {
    if (std::find(grant.operations.begin(), grant.operations.end(), operation) != grant.operations.end()) {
      return &grant;
    }
  }
  return nullptr;
}

std::optional<std::string> PermissionSet::check(std::string_view window, std::string_view operation,
                                                const std::string* address) const {
  const Grant* grant = window == window_ ? grantFor(operation) : nullptr;
  if (grant == nullptr) {
    return "operation " + std::string(operation) + " is not permitted for window " + std::string(window);
  }
  if (!grant->scoped) return std::nullopt;
  if (address == nullptr) return "operation " + std::string(operation) + " needs an address";
  const auto url = parseUrl(*address);
  const bool allowed = url && std::any_of(grant->scope.begin(), grant->scope.end(),
                                          [&](const UrlPattern& p) { return p.matches(*url); });
  if (!allowed) return "the address " + *address + " is not permitted for " + std::string(operation);
  return std::nullopt;
}

std::optional<std::string> PermissionSet::normalized(const std::string& address) {
  auto url = parseUrl(address);
  if (!url) return std::nullopt;
  return std::move(url->normalized);
}

PermissionSet mainWindowPermissions(std::string_view feedbackHost) {
  std::vector<Grant> grants;
  grants.push_back({{"getVersion"}, false, {}});
  // The update service's operations and the release of host-held objects.
  grants.push_back({{"check", "download", "install", "downloadAndInstall", "close"}, false, {}});
  grants.push_back({{"openUrl"},
                    true,
                    {UrlPattern("mailto:*"), UrlPattern("tel:*"), UrlPattern("http://*"),
                     UrlPattern("https://*")}});
  Grant http{{"fetch"}, true, {}};
  if (!feedbackHost.empty()) http.scope.emplace_back("https://" + std::string(feedbackHost) + "/*");
  grants.push_back(std::move(http));
  grants.push_back({{"relaunch", "exit"}, false, {}});
  grants.push_back({{"is_portable"}, false, {}});
  return PermissionSet(std::string(app::kWindowLabel), std::move(grants));
}

}  // namespace yazvil
