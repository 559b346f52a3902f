// Fuzzes the ZIP reader: any bytes are refused with an ArchiveError or read
// entry by entry, in memory only, within a bound. What it accepts keeps its
// promises: every entry's path stays inside the folder it is unpacked into
// (relative, no "." or ".." part, no empty part, no backslash), and every
// entry is a plain file or folder by what libzip itself reports of it, so
// nothing unpacks as a link or a device.
#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "yazvil/zip_archive.h"

namespace {

constexpr std::uint64_t kLimit = 1 << 20;

void require(bool holds, const char* rule) {
  if (holds) return;
  std::fprintf(stderr, "archive_fuzz: %s\n", rule);
  std::abort();
}

bool staysInside(const std::string& path) {
  if (path.empty() || path.front() == '/' || path.back() == '/' || path.find('\\') != std::string::npos) return false;
  std::size_t start = 0;
  while (start <= path.size()) {
    auto end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const auto part = std::string_view(path).substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  const auto base = std::filesystem::path("/unpack/here");
  const auto joined = (base / path).lexically_normal().string();
  return joined.starts_with(base.string() + "/");
}

// The entry's kind as libzip reads it from the archive, apart from the reader.
struct Kind {
  bool known = false;
  std::uint32_t type = 0;
};
Kind kindOf(zip_t* archive, std::uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0 || system != ZIP_OPSYS_UNIX) {
    return {};
  }
  return {true, (attributes >> 16) & 0170000};
}

struct Discard {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  std::unique_ptr<yazvil::ZipArchive> archive;
  try {
    archive = std::make_unique<yazvil::ZipArchive>(bytes);
  } catch (const yazvil::ArchiveError&) {
    return 0;
  }
  // Accepted: the same bytes must open in libzip for the independent look.
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(data, size, 0, &error);
  require(source != nullptr, "libzip cannot hold an accepted archive");
  std::unique_ptr<zip_t, Discard> raw(zip_open_from_source(source, ZIP_RDONLY, &error));
  if (!raw) zip_source_free(source);
  zip_error_fini(&error);
  require(raw != nullptr, "libzip cannot open an accepted archive");

  for (const auto& entry : archive->entries()) {
    if (entry.path.empty()) {
      require(entry.directory, "a file without a name was accepted");
      continue;  // the archive's own top folder: nothing is made for it
    }
    require(staysInside(entry.path), "an accepted path leads out of its folder");
    const auto kind = kindOf(raw.get(), entry.index);
    if (kind.known) {
      require(kind.type == 0 || kind.type == 0100000 || kind.type == 0040000,
              "an entry that is not a plain file or folder was accepted");
      if (kind.type == 0040000) require(entry.directory, "a folder was taken for a file");
    }
    require(!(entry.directory && entry.executable), "a folder was marked executable");
    if (entry.directory) continue;
    std::uint64_t total = 0;
    try {
      archive->read(entry, kLimit, [&](std::span<const std::uint8_t> piece) { total += piece.size(); });
    } catch (const yazvil::ArchiveError&) {
    }
    require(total <= kLimit, "a read passed its bound");
  }
  return 0;
}
