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

#include "yazvil/update_install.h"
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
  // Where it goes instead when programs may not run from tempFolder
  // (noexec): a folder of the user's own, made 0700; empty for none.
  std::filesystem::path ownFolder;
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

// The check's reading of a manifest served with a 2xx status: nullopt when
// it offers no newer version; throws UpdateError when it is unusable (no
// entry for this platform, an address that is not https://, ...).
std::optional<UpdateOffer> offerFromManifest(const UpdateConfig& config, std::string_view body);

struct DownloadEvents {
  std::function<void(std::optional<std::uint64_t> contentLength)> started;
  std::function<void(std::size_t chunkLength)> progress;
  std::function<void()> finished;
};

std::vector<std::uint8_t> downloadPackage(const UpdateConfig& config, const UpdateOffer& offer,
                                          const DownloadEvents& events, const std::function<bool()>& cancelled);

// Throws MinisignError or UpdateError unless the offer's signature (the
// manifest's signature member) signs `package` under the configured key and
// its trusted comment names a package of exactly the offered version: the
// manifest itself is not signed, so without that an old signed release
// could be offered as a new one.
void verifyPackage(const UpdateConfig& config, const UpdateOffer& offer, std::span<const std::uint8_t> package);

struct PreparedInstall {
  PrivateFolder folder;  // removed with everything in it unless kept
  std::filesystem::path installer;
  std::vector<std::string> args;  // after the installer's own path
};

// Writes a verified package into a new private folder and finds its
// installer; nothing is started yet. The folder goes in the temporary
// folder, or in ownFolder when programs may not run from there; when
// neither allows them, this fails before anything is written.
PreparedInstall preparePackage(const UpdateConfig& config, const UpdateOffer& offer,
                               std::span<const std::uint8_t> package);

}  // namespace yazvil
