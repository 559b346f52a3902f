// The services' settings, read from the build and nowhere else.
#include <filesystem>
#include <system_error>

#include "service_groups.h"
#include "yazvil/app_info.h"
#include "yazvil/build_config.h"
#include "yazvil/platform_paths.h"

namespace yazvil {

// Copies constants of the build into the settings the HTTP and update services take; the update
// settings also draw on the process's arguments, temporary directory and environment.
NetworkSettings networkSettingsFromBuild() {
  return {std::string(build::kFeedbackHost), std::string(build::kTlsCaFile)};
}

UpdateConfig updateConfigFromBuild(const std::vector<std::string>& args) {
  UpdateConfig config;
  config.endpoint = build::kUpdateEndpoint;
  config.publicKey = build::kUpdatePublicKey;
  config.restart = build::kUpdateRestart;
  config.target = runningUpdateTarget();
  config.product = app::kProductName;
  config.currentVersion = app::kVersion;
  // Drops the program name, so {app, -x} gives {-x}; with an empty list begin() + 1 would be out
  // of range.
  if (args.size() > 1) config.runningArgs.assign(args.begin() + 1, args.end());
  std::error_code ec;
  config.tempFolder = std::filesystem::temp_directory_path(ec);
  if (ec) config.tempFolder = "/tmp";
  if (const auto cache = cacheDir(processEnvironment())) config.ownFolder = *cache / "updates";
  config.caFile = build::kTlsCaFile;
  config.userAgent = app::userAgent();
  return config;
}

}  // namespace yazvil
