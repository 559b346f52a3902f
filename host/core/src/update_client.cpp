// The update check and the download, verification and writing of a package.
#include "yazvil/update_client.h"

#include <algorithm>
#include <array>

#include "yazvil/http_client.h"
#include "yazvil/minisign.h"
#include "yazvil/update_install.h"
#include "yazvil/zip_archive.h"

namespace yazvil {
namespace {

// Asks an HTTPS endpoint for a newer version, fetches its package, checks it and lays out the
// installer ready to start. The steps form a chain: checkForUpdate gets an UpdateOffer from
// offerFromManifest, downloadPackage turns the offer into bytes in memory, verifyPackage checks
// those bytes and preparePackage writes them into a private folder. Nothing here ties the steps
// together, so the caller must run verifyPackage on the same bytes before preparePackage, which
// looks at the format but not at the signature. No state is kept between the calls.
constexpr const char* kSignatureNotBase64 =
    "The signature could not be decoded as base64: it must be the contents of the signature file produced when "
    "the package was signed";

bool isSuccess(long status) { return status >= 200 && status <= 299; }

std::string statusText(const HttpResponse& response) {
  const auto reason = statusReason(response);
  return std::to_string(response.status) + (reason.empty() ? "" : " " + reason);
}

HttpOptions optionsOf(const UpdateConfig& config) { return {config.caFile, config.userAgent}; }

// Where the updater folder goes: an installer that cannot be started is of
// no use, so a temporary folder mounted noexec is passed over for the
// user's own folder.
std::filesystem::path updaterBase(const UpdateConfig& config) {
  if (mayRunProgramsFrom(config.tempFolder)) return config.tempFolder;
  if (!config.ownFolder.empty()) {
    // The folder has to exist before it is asked about: on POSIX mayRunProgramsFrom answers yes
    // for a folder it cannot examine, which would hide a noexec mount.
    makeOwnFolders(config.ownFolder);
    if (mayRunProgramsFrom(config.ownFolder)) return config.ownFolder;
  }
  throw UpdateError("cannot start the installer: programs may not run from " + config.tempFolder.string() +
                    (config.ownFolder.empty() ? "" : " nor from " + config.ownFolder.string()) + " (noexec)");
}

// Archive paths use '/', so "setup/app.run" gives "app.run"; a path without a slash is returned
// whole.
std::string leafName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::optional<UpdateOffer> checkForUpdate(const UpdateConfig& config, std::chrono::milliseconds timeout,
                                          const std::function<bool()>& cancelled) {
  const auto& target = config.target;
  const std::string endpoint =
      expandEndpoint(config.endpoint, {config.currentVersion, target.os, target.arch, target.installerKind});
  // Tested after expansion, so an endpoint made only of placeholders with empty values is also
  // reported as not configured.
  if (endpoint.empty()) throw UpdateError("no update endpoint is configured");
  if (!isHttpsAddress(endpoint)) throw UpdateError("the update endpoint must use HTTPS: " + endpoint);
  HttpRequest request;
  request.url = endpoint;
  request.headers = {{"Accept", "application/json"}};
  request.timeout = timeout;
  request.followRedirects = true;
  request.maxBodyBytes = kMaxManifestBytes;
  const auto response = httpRequest(optionsOf(config), request, {cancelled, {}});
  // This must come before isSuccess, which accepts 204 too and would pass a reply without content
  // on to the manifest parser.
  if (response.status == 204) return std::nullopt;
  if (!isSuccess(response.status)) {
    throw UpdateError("the update check failed with status: " + statusText(response));
  }
  return offerFromManifest(config, response.body);
}

// The entry and its address are checked before the versions are compared, so a manifest unusable
// for this platform is an error even when it offers nothing newer. An equal or older version gives
// nullopt: running 1.2.0 against a manifest of 1.2.0 is no update.
std::optional<UpdateOffer> offerFromManifest(const UpdateConfig& config, std::string_view body) {
  const auto& target = config.target;
  auto manifest = parseUpdateManifest(body);
  const auto current = parseSemVer(config.currentVersion);
  if (!current) throw UpdateError("the running version is not a semantic version: " + config.currentVersion);
  const auto keys = platformKeys(target);
  auto entry = findUpdateEntry(manifest.raw, keys);
  if (!entry) throw UpdateError("the update manifest has no entry for " + keys[0] + " or " + keys[1]);
  if (!isHttpsAddress(entry->url)) {
    throw UpdateError("the update package address is not an absolute HTTPS address: " + entry->url);
  }
  if (!(manifest.version > *current)) return std::nullopt;
  // The entry holds its own copies of the address and signature, so moving the raw manifest out
  // beside it leaves it intact.
  return UpdateOffer{config.currentVersion, manifest.versionText, manifest.pubDate, manifest.notes,
                     std::move(manifest.raw), std::move(*entry)};
}

std::vector<std::uint8_t> downloadPackage(const UpdateConfig& config, const UpdateOffer& offer,
                                          const DownloadEvents& events, const std::function<bool()>& cancelled) {
  HttpRequest request;
  request.url = offer.entry.url;
  request.headers = {{"Accept", "application/octet-stream"}};
  request.followRedirects = true;
  request.maxBodyBytes = config.maxPackageBytes;
  std::vector<std::uint8_t> package;
  bool started = false;
  HttpCalls calls;
  calls.cancelled = cancelled;
  calls.onChunk = [&](const HttpResponse& head, std::span<const std::uint8_t> chunk) {
    if (!isSuccess(head.status)) return;  // an error page is no part of the package
    if (!started) {
      started = true;
      // The announced length is only a hint and is capped, so a header naming a huge size cannot
      // reserve more than maxPackageBytes.
      if (head.contentLength) package.reserve(std::min(*head.contentLength, config.maxPackageBytes));
      events.started(head.contentLength);
    }
    package.insert(package.end(), chunk.begin(), chunk.end());
    events.progress(chunk.size());
  };
  const auto response = httpRequest(optionsOf(config), request, calls);
  // The chunk callback drops the body of an error reply silently; the status is turned into an
  // exception here, before finished() is reported.
  if (!isSuccess(response.status)) {
    throw UpdateError("Download request failed with status: " + statusText(response));
  }
  events.finished();
  return package;
}

// The signature is checked first and the version afterwards, because the comment naming the
// version counts only once verifyMinisign has accepted it. The base64 layer is taken off before
// parsing, and whitespace such as line ends is passed over in decoding.
void verifyPackage(const UpdateConfig& config, const UpdateOffer& offer, std::span<const std::uint8_t> package) {
  if (config.publicKey.empty()) throw UpdateError("no update key is configured");
  const auto signatureFile = decodeBase64(offer.entry.signature, " \t\r\n");
  if (!signatureFile) throw UpdateError(kSignatureNotBase64);
  const auto key = parseMinisignPublicKey(config.publicKey);
  const auto signature = parseMinisignSignature(std::string(signatureFile->begin(), signatureFile->end()));
  verifyMinisign(key, package, signature);
  // Only now is the trusted comment the maker's own word.
  const auto platform = std::string(config.target.os) + "-" + std::string(config.target.arch);
  const auto signedVersion = signedPackageVersion(signature.trustedComment, config.product, config.target);
  if (!signedVersion) {
    throw UpdateError("the package's signature names no " + config.product + " package for " + platform +
                      ", so its version is unknown");
  }
  // A good signature shows who made the package, not which release it is. If the manifest offers
  // 2.1.0 but the signed file name says 2.0.0, the package is refused here. The two are compared
  // as text, so they must agree to the letter.
  if (*signedVersion != offer.version) {
    throw UpdateError("the signed package is version " + *signedVersion + ", not the offered " + offer.version);
  }
}

// Takes a bare installer or a zip holding one, and leaves the file to start in prepared.installer.
// If a step throws after the folder is made, the PrivateFolder inside prepared removes it with
// whatever was written.
PreparedInstall preparePackage(const UpdateConfig& config, const UpdateOffer& offer,
                               std::span<const std::uint8_t> package) {
  const auto format = recognisePackage(package);
  if (!installsFormat(config.target, format)) throw UpdateError("invalid updater binary format");
  // An archive is read and its entries checked before anything is written.
  std::optional<ZipArchive> archive;
  if (format == PackageFormat::Zip) archive.emplace(package);

  // The random part is left empty, so the name ends in "-updater-" and PrivateFolder::create
  // appends its own random text to it.
  PreparedInstall prepared{PrivateFolder::create(updaterBase(config), updaterFolderName(config.product, offer.version, "")),
                           {}, installerArguments(config.restart, config.runningArgs, config.extraArgs)};
  auto& folder = prepared.folder;
  if (!archive) {
    const auto name = packageFileName(config.target, format, config.product, offer.version);
    folder.writeFile(name, true, [&](const PrivateFolder::Writer& write) { write(package); });
    prepared.installer = folder.path() / name;
    return prepared;
  }
  unpackArchive(*archive, folder);
  const auto& entries = archive->entries();
  // The first match in archive order wins when several files look like installers.
  const auto installer = std::find_if(entries.begin(), entries.end(), [&](const ArchiveEntry& entry) {
    return !entry.directory && isInstallerName(config.target, leafName(entry.path));
  });
  if (installer == entries.end()) throw UpdateError("the update archive holds no installer");
  prepared.installer = folder.path() / installer->path;
  if (config.target.os == "linux") {
    // Four bytes are enough for both starts isLinuxProgram knows. The test is needed because the
    // package itself was recognised merely as a zip, which says nothing of the file inside.
    if (!isLinuxProgram(folder.firstBytes(installer->path, 4))) throw UpdateError("invalid updater binary format");
    // The archive may not have marked the installer as executable, and it could not be started
    // without that mode.
    folder.makeExecutable(installer->path);
  }
  return prepared;
}

}  // namespace yazvil
