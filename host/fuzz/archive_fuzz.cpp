// Fuzzes the ZIP reader: any bytes are refused with an ArchiveError or read
// entry by entry, in memory only, within a bound.
#include <cstddef>
#include <cstdint>

#include "yazvil/zip_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const yazvil::ZipArchive archive(std::span<const std::uint8_t>(data, size));
    for (const auto& entry : archive.entries()) {
      if (entry.directory) continue;
      std::size_t total = 0;
      try {
        archive.read(entry, 1 << 20, [&](std::span<const std::uint8_t> bytes) { total += bytes.size(); });
      } catch (const yazvil::ArchiveError&) {
      }
    }
  } catch (const yazvil::ArchiveError&) {
  }
  return 0;
}
