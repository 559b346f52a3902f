// Serving the bundle: media types by extension and Brotli decompression on demand.
#include "yazvil/assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <stdexcept>
#include <utility>

namespace yazvil {

// Looks up a requested path among the bundle's entries and returns the match with its media type
// and its Brotli-decompressed bytes. A path that matches no entry falls back to the index entry,
// so the result is empty only when that entry is missing too. Decompression runs anew on each
// serve call and throws if the data does not unpack to the size recorded for it.
std::string_view mediaTypeFor(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kTypes{{
      {".html", "text/html; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      // Module scripts are refused unless served with a script type.
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".json", "application/json"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".ico", "image/x-icon"},
      {".txt", "text/plain; charset=utf-8"},
  }};
  const auto slash = path.rfind('/');
  // Only the last segment is searched for a dot, so "/v1.2/readme" has no extension and gets the
  // octet-stream type.
  const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    std::string ext(name.substr(dot));
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& [suffix, type] : kTypes) {
      if (ext == suffix) return type;
    }
  }
  return "application/octet-stream";
}

std::string decompress(const AssetEntry& entry) {
  std::string out(entry.plainSize, '\0');
  std::size_t written = out.size();
  const auto status = BrotliDecoderDecompress(entry.size, entry.data, &written,
                                              reinterpret_cast<uint8_t*>(out.data()));
  // written goes in as the buffer's capacity and comes back as the number of bytes produced, so a
  // result that is too short is caught here as well as a failed decode.
  if (status != BROTLI_DECODER_RESULT_SUCCESS || written != entry.plainSize) {
    throw std::runtime_error("corrupt bundle asset " + std::string(entry.path));
  }
  return out;
}

const AssetEntry* AssetTable::find(std::string_view path) const {
  const auto it = std::find_if(entries_.begin(), entries_.end(),
                               [&](const AssetEntry& e) { return e.path == path; });
  // The pointer refers to an element of entries_ and lasts only as long as that element does.
  return it == entries_.end() ? nullptr : &*it;
}

std::optional<ServedAsset> AssetTable::serve(std::string_view requestPath) const {
  const AssetEntry* entry = nullptr;
  if (!requestPath.empty() && requestPath != "/") entry = find(requestPath);
  if (entry == nullptr) entry = find(kIndexPath);
  if (entry == nullptr) return std::nullopt;
  // Path and type come from the entry found, not from the request, so a fallback is labelled as
  // the index page.
  return ServedAsset{std::string(entry->path), mediaTypeFor(entry->path), decompress(*entry)};
}

}  // namespace yazvil
