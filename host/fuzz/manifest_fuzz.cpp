// Fuzzes the update manifest reader: any bytes either give a manifest or an
// UpdateError, and a manifest's platform entry is looked up and its address
// checked as the update check does.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "yazvil/update_manifest.h"
#include "yazvil/update_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const auto manifest = yazvil::parseUpdateManifest(text);
    for (const auto& target : {yazvil::kLinuxTarget, yazvil::kWindowsTarget}) {
      if (const auto entry = yazvil::findUpdateEntry(manifest.raw, yazvil::platformKeys(target))) {
        (void)yazvil::isHttpsAddress(entry->url);
      }
    }
    (void)manifest.raw.dump();  // handed to the page as rawJson
  } catch (const yazvil::UpdateError&) {
  }
  return 0;
}
