// The update manifest: reading the members the update service relies on
// (version, notes, pub_date, the platform entries), choosing the entry for
// this platform, and filling the placeholders of an endpoint address. Pure:
// no network, no files. Every refusal is an UpdateError with a message fit
// to show.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "yazvil/semver.h"

namespace yazvil {

struct UpdateError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

inline constexpr int kMaxManifestDepth = 32;

struct UpdateManifest {
  SemVer version;
  std::string versionText;
  std::optional<std::string> notes;
  std::optional<std::string> pubDate;  // as given, checked to be RFC 3339
  nlohmann::json raw;                  // the whole manifest, handed to the UI unchanged
};

struct UpdateEntry {
  std::string url;
  std::string signature;  // base64 of the signature file
};

UpdateManifest parseUpdateManifest(std::string_view body);

// The first of `keys` whose entry under `platforms` has both a text `url`
// and a text `signature`, else the manifest's own top-level pair.
std::optional<UpdateEntry> findUpdateEntry(const nlohmann::json& manifest, std::span<const std::string> keys);

struct EndpointValues {
  std::string_view currentVersion, target, arch, bundleType;
};

// Replaces {{current_version}}, {{target}}, {{arch}} and {{bundle_type}},
// also written percent-encoded (%7B%7B...%7D%7D).
std::string expandEndpoint(std::string_view endpoint, const EndpointValues& values);

// True for an absolute https:// address with a host.
bool isHttpsAddress(std::string_view address);

}  // namespace yazvil
