// The permission set: which host operations a window may call, and for
// operations that take an address, which addresses.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "yazvil/url.h"

namespace yazvil {

struct Grant {
  std::vector<std::string> operations;
  bool scoped = false;            // the request's address must match `scope`
  std::vector<UrlPattern> scope;
};

class PermissionSet {
 public:
  PermissionSet(std::string window, std::vector<Grant> grants);

  // nullopt when the request may run, else the refusal message. A scoped
  // operation is refused unless `address` parses and matches one pattern.
  std::optional<std::string> check(std::string_view window, std::string_view operation,
                                   const std::string* address) const;

  // The address to hand on when check() passed it (nullopt if unparsable).
  static std::optional<std::string> normalized(const std::string& address);

 private:
  const Grant* grantFor(std::string_view operation) const;

  std::string window_;
  std::vector<Grant> grants_;
};

// The fixed set of the window "main". An empty feedback host grants the
// HTTP service no address at all.
PermissionSet mainWindowPermissions(std::string_view feedbackHost);

}  // namespace yazvil
