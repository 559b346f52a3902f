// The update service's work, run on a worker: check the manifest at the
// endpoint, and download, verify, write and start an installer. The bridge
// side (handles, events, ending the process) is host/services/update.cpp.
//
//   check:    GET endpoint (Accept: application/json) -> 204: nothing;
//             2xx: manifest -> newer version? -> entry for this platform
//   install:  GET entry url -> Started, Progress..., Finished -> minisign
//             -> first bytes -> private folder -> installer started
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "yazvil/update_manifest.h"
#include "yazvil/update_platform.h"

namespace yazvil {

// The most a package may be: it is held in memory whole before it is checked.
inline constexpr std::uint64_t kMaxPackageBytes = std::uint64_t{512} << 20;
inline constexpr std::uint64_t kMaxManifestBytes = std::uint64_t{1} << 20;

struct UpdateConfig {
  std::string endpoint;   // https:// address of the manifest, may hold placeholders
  std::string publicKey;  // the minisign public key (base64 of its file)
  bool restart = true;    // ask the installer to start the new version
  std::vector<std::string> extraArgs;
  UpdateTarget target;
  std::string product;         // "Yazvil"
  std::string currentVersion;  // "1.1.0"
  std::vector<std::string> runningArgs;  // the process's arguments after its name
  std::filesystem::path tempFolder;      // where the updater folder goes
  std::string caFile;                    // test builds only
  std::string userAgent;
  std::uint64_t maxPackageBytes = kMaxPackageBytes;
};

struct UpdateOffer {
  std::string currentVersion;
  std::string version;
  std::optional<std::string> date;
  std::optional<std::string> body;
  nlohmann::json rawJson;
  UpdateEntry entry;
};

// nullopt when the endpoint offers no newer version. Throws UpdateError (or
// HttpError) with the reason the check failed.
std::optional<UpdateOffer> checkForUpdate(const UpdateConfig& config, std::chrono::milliseconds timeout,
                                          const std::function<bool()>& cancelled);

struct DownloadEvents {
  std::function<void(std::optional<std::uint64_t> contentLength)> started;
  std::function<void(std::size_t chunkLength)> progress;
  std::function<void()> finished;
};

std::vector<std::uint8_t> downloadPackage(const UpdateConfig& config, const UpdateOffer& offer,
                                          const DownloadEvents& events, const std::function<bool()>& cancelled);

// Throws MinisignError or UpdateError unless `signatureBase64` (the
// manifest's signature member) signs `package` under the configured key.
void verifyPackage(const UpdateConfig& config, const std::string& signatureBase64,
                   std::span<const std::uint8_t> package);

struct PreparedInstall {
  std::filesystem::path folder;
  std::filesystem::path installer;
  std::vector<std::string> args;  // after the installer's own path
};

// Writes a verified package into a new private folder and finds its
// installer; nothing is started yet.
PreparedInstall preparePackage(const UpdateConfig& config, const UpdateOffer& offer,
                               std::span<const std::uint8_t> package);

}  // namespace yazvil
