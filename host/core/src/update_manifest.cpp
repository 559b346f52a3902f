// Reading the update manifest and choosing its entry for this platform.
#include "yazvil/update_manifest.h"

#include <algorithm>
#include <cctype>

#include "yazvil/bridge.h"
#include "yazvil/rfc3339.h"
#include "yazvil/url.h"

namespace yazvil {
namespace {

// A member that must be text when present; null counts as absent.
std::optional<std::string> optionalText(const nlohmann::json& manifest, const char* name) {
  const auto it = manifest.find(name);
  if (it == manifest.end() || it->is_null()) return std::nullopt;
  // A wrong type is an error and not an absence, so a manifest with a number for its version is
  // not reported as naming none.
  if (!it->is_string()) throw UpdateError(std::string("the update manifest's ") + name + " is not text");
  return it->get<std::string>();
}

// Both members must be present and be text. Anything less gives nullopt instead of an exception,
// so findUpdateEntry can go on to its next candidate.
std::optional<UpdateEntry> entryOf(const nlohmann::json& holder) {
  if (!holder.is_object()) return std::nullopt;
  const auto url = holder.find("url"), signature = holder.find("signature");
  if (url == holder.end() || !url->is_string() || signature == holder.end() || !signature->is_string()) {
    return std::nullopt;
  }
  return UpdateEntry{url->get<std::string>(), signature->get<std::string>()};
}

// Replaces each occurrence of from, which must not be empty: an empty search text matches
// everywhere and the loop might never end. The callers pass a name wrapped in braces.
void replaceAll(std::string& text, std::string_view from, std::string_view to, bool ignoreCase) {
  const auto equal = [ignoreCase](char a, char b) {
    return ignoreCase ? std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b))
                      : a == b;
  };
  for (auto at = text.begin(); (at = std::search(at, text.end(), from.begin(), from.end(), equal)) != text.end();) {
    const auto offset = at - text.begin();
    text.replace(static_cast<std::size_t>(offset), from.size(), to);
    // replace may move the text in memory, so the position is rebuilt from the offset. Going on
    // behind the inserted value keeps a value that contains the placeholder itself from being
    // expanded again and again.
    at = text.begin() + offset + static_cast<std::ptrdiff_t>(to.size());
  }
}

}  // namespace

UpdateManifest parseUpdateManifest(std::string_view body) {
  // Depth is measured on the plain text, before the parser builds a tree from it.
  if (!nestingWithin(body, kMaxManifestDepth)) throw UpdateError("the update manifest is nested too deeply");
  auto raw = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (raw.is_discarded()) throw UpdateError("the update manifest is not valid JSON");
  if (!raw.is_object()) throw UpdateError("the update manifest is not a JSON object");
  UpdateManifest manifest;
  const auto version = optionalText(raw, "version");
  if (!version) throw UpdateError("the update manifest names no version");
  // The parsed form is for comparing versions, and the text is kept beside it because
  // verifyPackage compares the signed version letter by letter.
  const auto parsed = parseSemVer(*version);
  if (!parsed) throw UpdateError("the update manifest's version is not a semantic version: " + *version);
  manifest.version = *parsed;
  manifest.versionText = *version;
  manifest.notes = optionalText(raw, "notes");
  manifest.pubDate = optionalText(raw, "pub_date");
  if (manifest.pubDate && !isRfc3339DateTime(*manifest.pubDate)) {
    throw UpdateError("the update manifest's pub_date is not an RFC 3339 date-time: " + *manifest.pubDate);
  }
  // Moved last, because the members above are still read from raw.
  manifest.raw = std::move(raw);
  return manifest;
}

// Tries the keys in the order given, so the more specific one from platformKeys wins:
// "linux-x86_64-run" before "linux-x86_64". A key whose entry is incomplete is passed over. When
// none fits, a url and signature at the top level of the manifest serve any platform.
std::optional<UpdateEntry> findUpdateEntry(const nlohmann::json& manifest, std::span<const std::string> keys) {
  if (const auto platforms = manifest.find("platforms"); platforms != manifest.end() && platforms->is_object()) {
    for (const auto& key : keys) {
      if (const auto entry = platforms->find(key); entry != platforms->end()) {
        if (auto found = entryOf(*entry)) return found;
      }
    }
  }
  return entryOf(manifest);
}

std::string expandEndpoint(std::string_view endpoint, const EndpointValues& values) {
  std::string out(endpoint);
  const std::pair<std::string_view, std::string_view> names[] = {{"current_version", values.currentVersion},
                                                                 {"target", values.target},
                                                                 {"arch", values.arch},
                                                                 {"bundle_type", values.bundleType}};
  for (const auto& [name, value] : names) {
    const std::string plain = "{{" + std::string(name) + "}}";
    // An address that went through a URL encoder carries its braces as %7B and %7D. Hex digits may
    // be written in either case, so this form is matched without regard to case.
    const std::string encoded = "%7B%7B" + std::string(name) + "%7D%7D";
    replaceAll(out, plain, value, false);
    replaceAll(out, encoded, value, true);
  }
  return out;
}

bool isHttpsAddress(std::string_view address) {
  const auto url = parseUrl(address);
  // The parser would take "https:///host/" for "https://host/"; the text must name its host itself.
  return url && url->scheme == "https" && url->hierarchical && !url->authority.empty() &&
         address.size() > 8 && address[8] != '/';
}

}  // namespace yazvil
