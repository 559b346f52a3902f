// Fuzzes the update manifest as the update check reads it, for both
// platforms: any bytes either give an offer, give none, or fail with an
// UpdateError. An offer keeps the check's promises: its version is a
// semantic version newer than the running one and is the manifest's own,
// its package address is one libcurl reads as https:// with a host, and its
// date, when given, is RFC 3339. No offer means the manifest's version is
// not newer. The manifest handed to the page as rawJson always serialises.
#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "yazvil/rfc3339.h"
#include "yazvil/semver.h"
#include "yazvil/update_client.h"

namespace {

void require(bool holds, const char* rule) {
  if (holds) return;
  std::fprintf(stderr, "manifest_fuzz: %s\n", rule);
  std::abort();
}

// Read the way the download will read it: by libcurl's own URL parser.
bool httpsWithHost(const std::string& address) {
  struct Free {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
  };
  std::unique_ptr<CURLU, Free> url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK) return false;
  const auto part = [&](CURLUPart which) {
    char* text = nullptr;
    if (curl_url_get(url.get(), which, &text, 0) != CURLUE_OK || text == nullptr) return std::string();
    std::string out(text);
    curl_free(text);
    return out;
  };
  return part(CURLUPART_SCHEME) == "https" && !part(CURLUPART_HOST).empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto running = *yazvil::parseSemVer("1.1.0");
  for (const auto& target : {yazvil::kLinuxTarget, yazvil::kWindowsTarget}) {
    yazvil::UpdateConfig config;
    config.target = target;
    config.product = "Yazvil";
    config.currentVersion = "1.1.0";
    std::optional<yazvil::UpdateOffer> offer;
    try {
      offer = yazvil::offerFromManifest(config, text);
    } catch (const yazvil::UpdateError&) {
      continue;
    }
    // Read without an error: a JSON object whose version is a semantic one.
    const auto manifest = yazvil::parseUpdateManifest(text);
    if (!offer) {
      require(!(manifest.version > running), "a newer version was not offered");
      continue;
    }
    const auto version = yazvil::parseSemVer(offer->version);
    require(version.has_value(), "an offered version does not parse");
    require(*version > running, "an offered version is not newer");
    require(offer->version == manifest.versionText, "the offered version is not the manifest's");
    require(offer->currentVersion == "1.1.0", "the offer names another running version");
    require(httpsWithHost(offer->entry.url), "an offered package address is not https:// with a host");
    require(!offer->date || yazvil::isRfc3339DateTime(*offer->date), "an offered date is not RFC 3339");
    (void)offer->rawJson.dump();  // handed to the page; must not throw
  }
  return 0;
}
