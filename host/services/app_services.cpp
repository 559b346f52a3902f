// The application's own services: its version, how it was installed, the
// process service (relaunch, exit), and what the host offers.
#include <memory>
#include <set>
#include <string>

#include "service_groups.h"
#include "yazvil/app_info.h"
#include "yazvil/arguments.h"

namespace yazvil {

ServiceGroup versionService() {
  return {{{"getVersion", Scope::none(),
            [](const nlohmann::json&, const std::shared_ptr<Responder>& r) { r->succeed(std::string(app::kVersion)); }}},
          {}};
}

ServiceGroup installKindService(InstallKind kind) {
  return {{{"is_portable", Scope::none(),
            [kind](const nlohmann::json&, const std::shared_ptr<Responder>& r) {
              r->succeed(kind == InstallKind::Portable);
            }},
           {"installKind", Scope::none(),
            [kind](const nlohmann::json&, const std::shared_ptr<Responder>& r) {
              r->succeed(std::string(installKindName(kind)));
            }}},
          {}};
}

ServiceGroup processService(HostPlatform& platform) {
  // Set once a relaunch or an exit was set going: from then on neither runs
  // again, so a page that asks over and over starts one new copy at most.
  auto ending = std::make_shared<bool>(false);
  const auto refuseWhenEnding = [ending](const std::shared_ptr<Responder>& r) {
    if (*ending) r->fail("the program is ending");
    return *ending;
  };
  return {{{"relaunch", Scope::none(),
            [&platform, ending, refuseWhenEnding](const nlohmann::json&, const std::shared_ptr<Responder>& r) {
              if (refuseWhenEnding(r)) return;
              if (auto error = platform.relaunch()) {
                r->fail("cannot relaunch: " + *error);
              } else {
                *ending = true;
              }
            }},
           {"exit", Scope::none(),
            [&platform, ending, refuseWhenEnding](const nlohmann::json& args, const std::shared_ptr<Responder>& r) {
              if (refuseWhenEnding(r)) return;
              const int code = intArg(args, "code", 0);
              *ending = true;
              platform.exit(code);
            }}},
          {}};
}

ServiceGroup offersService(std::set<std::string, std::less<>> answered) {
  answered.insert("offers");
  return {{{"offers", Scope::none(),
            [answered = std::move(answered)](const nlohmann::json& args, const std::shared_ptr<Responder>& r) {
              r->succeed(answered.contains(stringArg(args, "op")));
            }}},
          {}};
}

std::vector<ServiceGroup> mainWindowServices(const ServiceContext& context) {
  std::vector<ServiceGroup> groups;
  groups.push_back(versionService());
  groups.push_back(openUrlService(context.platform));
  // Where this copy came from does not change while it runs.
  const auto kind = context.platform.installKind();
  groups.push_back(installKindService(kind));
  groups.push_back(processService(context.platform));
  groups.push_back(httpService(context.background, context.transfers, context.network));
  // Without an update host (or the key its packages are checked with) there
  // is nothing to check against: the page is granted no update operation.
  // A copy the package manager installed is its to update.
  if (!context.update.endpoint.empty() && !context.update.publicKey.empty() && kind != InstallKind::System) {
    groups.push_back(updateService(context.platform, context.background, context.update));
  }
  groups.push_back(storageService(context.background, context.storageFolders));
  if (context.fileDialogs != nullptr) groups.push_back(progressFileService(*context.fileDialogs, context.background));
  std::set<std::string, std::less<>> answered;
  for (const auto& group : groups) {
    for (const auto& operation : group.operations) answered.insert(operation.name);
  }
  groups.push_back(offersService(std::move(answered)));
  return groups;
}

}  // namespace yazvil
