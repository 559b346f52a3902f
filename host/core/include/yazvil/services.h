// The host services offered through the bridge. Each service group
// registers its operations in one place, each with the grant it needs and
// its handler; the window's permission set is derived from those grants, so
// the two cannot drift apart. Every request is checked against that set
// before its handler runs.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "yazvil/permissions.h"
#include "yazvil/responder.h"

namespace yazvil {

// Runs on the main thread and answers through the responder, now or later
// (work that waits goes to a worker: yazvil/workers.h). An exception it
// throws fails the request with its message.
using Handler = std::function<void(const nlohmann::json& args, const std::shared_ptr<Responder>& responder)>;

struct Operation {
  std::string name;  // as the page calls it
  Scope scope;       // the grant: what the operation may be called with
  Handler run;
};

struct ServiceGroup {
  std::vector<Operation> operations;
  // Scripts the service brings into every document, after the bridge.
  std::vector<std::string_view> pageScripts;
};

class Services {
 public:
  // Throws std::invalid_argument when an operation is registered twice or
  // without a handler: a grant is only ever given to something that answers.
  Services(std::string window, std::vector<ServiceGroup> groups);

  // One bridge request from `window`, whose top document is at `documentUrl`.
  void handle(std::string_view window, std::string_view documentUrl, std::string_view requestText,
              const std::shared_ptr<Responder>& responder);

  const PermissionSet& permissions() const { return permissions_; }
  // True for an operation this build registers.
  bool offers(std::string_view operation) const { return handlers_.contains(operation); }
  const std::vector<std::string_view>& pageScripts() const { return pageScripts_; }

 private:
  PermissionSet permissions_;
  std::map<std::string, Handler, std::less<>> handlers_;
  std::vector<std::string_view> pageScripts_;
};

}  // namespace yazvil
