// The service groups of the window `main`. Each group registers its
// operations in one place, each with its grant (scope) and its handler, and
// brings the page scripts it needs; mainWindowServices() lists them all.
//
//   version service   getVersion
//   open-URL service  openUrl                      + link-interception script
//   portable test     is_portable
//   process service   relaunch, exit
//   HTTP service      fetch                        (granted; handler to come)
//   update service    check, download, install,    (granted; handlers to come)
//                     downloadAndInstall, close
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "yazvil/host_platform.h"
#include "yazvil/services.h"
#include "yazvil/workers.h"

namespace yazvil {

ServiceGroup versionService();
ServiceGroup openUrlService(HostPlatform& platform);
ServiceGroup portableTest(HostPlatform& platform);
ServiceGroup processService(HostPlatform& platform);
// An empty feedback host grants the HTTP service no address at all.
ServiceGroup httpService(std::string_view feedbackHost);
ServiceGroup updateService();

// What the services of the main window are built from.
struct ServiceContext {
  HostPlatform& platform;
  // Where services that wait on the network or on downloads run.
  Background& background;
  std::string feedbackHost;
};

std::vector<ServiceGroup> mainWindowServices(const ServiceContext& context);

}  // namespace yazvil
