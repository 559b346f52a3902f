// The permission set: which host operations a window may call, and for
// operations that take an address, which addresses. It is not written by
// hand: the services derive it from what each service group registers
// (yazvil/services.h), so a grant cannot drift from its handler.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "yazvil/url.h"

namespace yazvil {

// What a granted operation may be called with: anything, or an address in
// the argument `addressArg` that parses and matches one of `patterns` (no
// pattern: no address at all).
struct Scope {
  const char* addressArg = nullptr;
  std::vector<UrlPattern> patterns;

  static Scope none() { return {}; }
  static Scope addresses(const char* addressArg, std::vector<UrlPattern> patterns) {
    return {addressArg, std::move(patterns)};
  }
  bool scoped() const { return addressArg != nullptr; }
};

class PermissionSet {
 public:
  PermissionSet(std::string window, std::map<std::string, Scope, std::less<>> grants);

  // nullopt when the request may run, else the refusal message. A scoped
  // operation is refused unless `address` parses and matches one pattern.
  std::optional<std::string> check(std::string_view window, std::string_view operation,
                                   const std::string* address) const;

  // The address to hand on when check() passed it (nullopt if unparsable).
  static std::optional<std::string> normalized(const std::string& address);

  const std::string& window() const { return window_; }
  const std::map<std::string, Scope, std::less<>>& grants() const { return grants_; }

 private:
  std::string window_;
  std::map<std::string, Scope, std::less<>> grants_;
};

}  // namespace yazvil
