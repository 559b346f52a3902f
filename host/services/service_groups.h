// The service groups of the window `main`. Each group registers its
// operations in one place, each with its grant (scope) and its handler, and
// brings the page scripts it needs; mainWindowServices() lists them all.
//
//   version service   getVersion
//   open-URL service  openUrl                      + link-interception script
//   install kind      is_portable, installKind
//   process service   relaunch, exit
//   HTTP service      fetch, cancelFetch,          (on the transfer engine)
//                     feedbackHost
//   update service    check, downloadAndInstall,   (on the workers)
//                     close
//   storage service   storageStatus                (on the workers)
//   progress file     saveProgressFile,            (the desktop's dialogs;
//                     openProgressFile              the disk on the workers)
//   offers            offers {op}: whether this build answers op, so the
//                     page offers only what can work
//
// A build without an update endpoint and key registers no update service, and
// neither does a copy the system's package manager installed: that manager
// updates it.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "yazvil/host_platform.h"
#include "yazvil/http_client.h"
#include "yazvil/progress_file.h"
#include "yazvil/services.h"
#include "yazvil/update_client.h"
#include "yazvil/workers.h"

namespace yazvil {

struct NetworkSettings {
  // The one host the HTTP service may reach, over HTTPS; empty: none.
  std::string feedbackHost;
  // A CA bundle trusted instead of the system's; set by test builds only.
  std::string caFile;
};

// Every setting from the build (yazvil/build_config.h), the one source: a
// normal build cannot be pointed elsewhere at run time. `args` are the
// process's arguments as it got them.
NetworkSettings networkSettingsFromBuild();
UpdateConfig updateConfigFromBuild(const std::vector<std::string>& args);

ServiceGroup versionService();
ServiceGroup openUrlService(HostPlatform& platform);
ServiceGroup installKindService(InstallKind kind);
ServiceGroup processService(HostPlatform& platform);
// An empty feedback host grants the HTTP service no address at all. The
// requests run side by side on `transfers`, so however many the page leaves
// waiting, the workers stay free for the other services.
ServiceGroup httpService(Background& background, TransferEngine& transfers, const NetworkSettings& settings);
ServiceGroup updateService(HostPlatform& platform, Background& background, UpdateConfig config);
// `folders`: where the web view keeps the learner's data, checked in order.
ServiceGroup storageService(Background& background, std::vector<std::filesystem::path> folders);
// Saves and loads the learner's progress through the desktop's file dialogs.
ServiceGroup progressFileService(FileDialogs& dialogs, Background& background);
// `answered`: the operations with a handler in this build (offers is added).
ServiceGroup offersService(std::set<std::string, std::less<>> answered);

// What the services of the main window are built from.
struct ServiceContext {
  HostPlatform& platform;
  // Where services that wait on the network or on downloads run.
  Background& background;
  // Where the page's own requests run.
  TransferEngine& transfers;
  NetworkSettings network;
  UpdateConfig update;
  // The folders the web view writes the learner's data to.
  std::vector<std::filesystem::path> storageFolders;
  // The desktop's file dialogs; null: no progress-file service.
  FileDialogs* fileDialogs = nullptr;
};

std::vector<ServiceGroup> mainWindowServices(const ServiceContext& context);

}  // namespace yazvil
