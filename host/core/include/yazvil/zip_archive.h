// Reading a ZIP archive held in memory (libzip), for update packages. The
// entries are checked before anything is unpacked: an entry whose name is
// absolute or climbs out with "..", a link, or anything but a plain file or
// folder refuses the whole archive. Nothing here writes to disk.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct zip;

namespace yazvil {

struct ArchiveError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct ArchiveEntry {
  std::uint64_t index = 0;
  std::string path;  // relative, '/'-separated, without "." parts or a final '/'
  bool directory = false;
  bool executable = false;  // a file the archive marks executable for its owner
  std::uint64_t size = 0;   // as the archive states it
};

// Why an entry name is refused, or nullopt; `path` receives the cleaned path.
std::optional<std::string> archiveNameProblem(std::string_view name, std::string& path);

class ZipArchive {
 public:
  // `bytes` must outlive the archive. Throws ArchiveError for data that is
  // not a readable ZIP archive or holds a refused entry.
  explicit ZipArchive(std::span<const std::uint8_t> bytes);
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  // In archive order, folders included.
  const std::vector<ArchiveEntry>& entries() const { return entries_; }

  // Hands the entry's contents to `sink` piece by piece; throws ArchiveError
  // when they do not decompress, fail their checksum, or pass `limit` bytes.
  void read(const ArchiveEntry& entry, std::uint64_t limit,
            const std::function<void(std::span<const std::uint8_t>)>& sink) const;

 private:
  struct Closer {
    void operator()(zip* archive) const;
  };
  std::unique_ptr<zip, Closer> archive_;
  std::vector<ArchiveEntry> entries_;
};

}  // namespace yazvil
