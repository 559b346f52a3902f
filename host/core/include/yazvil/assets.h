// The UI bundle compiled into the executable: a table of Brotli-compressed
// assets, each decompressed only when it is served.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace yazvil {

struct AssetEntry {
  std::string_view path;  // begins with '/'
  const unsigned char* data;
  std::size_t size;       // compressed
  std::size_t plainSize;  // decompressed
};

struct ServedAsset {
  std::string path;       // the asset actually served
  std::string_view mediaType;
  std::string bytes;
};

inline constexpr std::string_view kIndexPath = "/index.html";

// What every bundle response carries besides its type. The policy lets a
// document run, style and draw only with the bundle's own files and connect
// nowhere, whatever a script adds to the page. The index document carries
// the same policy as a meta element, for ui/ served outside the host; a
// meta element cannot name frame-ancestors, so that one is left out there.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; font-src 'self'; img-src 'self' data:; "
    "connect-src 'none'; object-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
struct ResponseHeader {
  std::string_view name;
  std::string_view value;
};
inline constexpr std::array<ResponseHeader, 2> kBundleResponseHeaders{{
    {"Content-Security-Policy", kContentSecurityPolicy},
    {"X-Content-Type-Options", "nosniff"},
}};

// The standard media type for a path, by its extension.
std::string_view mediaTypeFor(std::string_view path);

// Throws std::runtime_error when the entry does not decompress to plainSize bytes.
std::string decompress(const AssetEntry& entry);

class AssetTable {
 public:
  explicit AssetTable(std::span<const AssetEntry> entries) : entries_(entries) {}

  const AssetEntry* find(std::string_view path) const;

  // "" and "/" mean the index document, and so does any path that names no
  // asset. Empty only when the table has no index document.
  std::optional<ServedAsset> serve(std::string_view requestPath) const;

  std::span<const AssetEntry> entries() const { return entries_; }

 private:
  std::span<const AssetEntry> entries_;
};

// The table generated from ui/ at build time (linked from the bundle library).
const AssetTable& bundledAssets();

}  // namespace yazvil
