// The UI bundle compiled into the executable: a table of Brotli-compressed
// assets, each decompressed only when it is served.
#pragma once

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
