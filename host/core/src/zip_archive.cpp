// ZIP archives read with libzip, entry names and kinds checked first.
#include "yazvil/zip_archive.h"

#include <zip.h>

#include <array>
#include <cctype>

namespace yazvil {
namespace {

// Unix file types and permission bits as ZIP tools store them in the upper
// half of the external attributes, whatever system reads the archive.
constexpr std::uint32_t kTypeMask = 0170000, kLink = 0120000, kFolder = 0040000, kFile = 0100000;
constexpr std::uint32_t kOwnerExecute = 0100;

// The text is copied into a string before zip_error_fini, because the error owns the text and
// releases it there.
std::string libzipMessage(zip_error_t* error) {
  std::string message = zip_error_strerror(error);
  zip_error_fini(error);
  return message;
}

struct FileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

}  // namespace

void ZipArchive::Closer::operator()(zip* archive) const { zip_discard(archive); }

// Returns why the name is refused, or nullopt with path rebuilt from its parts, joined by '/'.
// Empty and "." parts vanish, so "a\.//b/" gives "a/b" and "./" gives an empty path. After a
// refusal path may hold the parts read so far, so use it only on nullopt.
std::optional<std::string> archiveNameProblem(std::string_view name, std::string& path) {
  path.clear();
  if (name.empty()) return "an entry has no name";
  // A drive letter is enough for a refusal, so "C:x" fails just as "C:\x" does.
  if (name[0] == '/' || name[0] == '\\' || (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])))) {
    return "the entry " + std::string(name) + " has an absolute path";
  }
  // Both separators count: a Windows tool writes '\', and "..\" climbs there.
  std::size_t start = 0;
  while (start <= name.size()) {
    auto end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    const auto part = name.substr(start, end - start);
    if (part == "..") return "the entry " + std::string(name) + " leads out of its folder";
    if (!part.empty() && part != ".") {
      if (!path.empty()) path += '/';
      path += part;
    }
    start = end + 1;
  }
  return std::nullopt;
}

ZipArchive::ZipArchive(std::span<const std::uint8_t> bytes) {
  // libzip reads no bytes at all as an empty archive; a package is never that.
  if (bytes.empty()) throw ArchiveError("cannot read the archive: it is empty");
  zip_error_t error;
  zip_error_init(&error);
  // The 0 leaves the bytes with the caller: libzip neither copies nor frees them, so they must
  // outlive this object, whose later reads still go to them.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (source == nullptr) throw ArchiveError("cannot read the archive: " + libzipMessage(&error));
  archive_.reset(zip_open_from_source(source, ZIP_RDONLY, &error));
  if (!archive_) {
    // An opened archive takes over the source; after a failed open it is still ours to free.
    zip_source_free(source);
    throw ArchiveError("cannot read the archive: " + libzipMessage(&error));
  }
  zip_error_fini(&error);
  const zip_int64_t count = zip_get_num_entries(archive_.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive_.get(), index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME)) {
      throw ArchiveError("cannot read the archive: " + std::string(zip_strerror(archive_.get())));
    }
    ArchiveEntry entry;
    entry.index = index;
    const std::string_view name = stat.name;
    if (auto problem = archiveNameProblem(name, entry.path)) throw ArchiveError(*problem);
    // Taken from the raw name, since path has already lost its trailing slash.
    entry.directory = name.ends_with('/');
    entry.size = (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive_.get(), index, 0, &system, &attributes) == 0 &&
        system == ZIP_OPSYS_UNIX) {
      // With the upper half 0100755, the type is 0100000, a plain file, and the 0100 bit makes it
      // executable. A type of 0 states no kind and passes too.
      const std::uint32_t mode = attributes >> 16, type = mode & kTypeMask;
      if (type == kLink) throw ArchiveError("the entry " + std::string(name) + " is a link");
      if (type == kFolder) entry.directory = true;
      else if (type != 0 && type != kFile) {
        throw ArchiveError("the entry " + std::string(name) + " is not a plain file or folder");
      }
      entry.executable = !entry.directory && (mode & kOwnerExecute) != 0;
    }
    // "./" passes as a folder with an empty path, while "." alone is refused here.
    if (entry.path.empty() && !entry.directory) throw ArchiveError("an entry has no name");
    entries_.push_back(std::move(entry));
  }
}

ZipArchive::~ZipArchive() = default;

// The sink gets pieces of up to 64 KiB, valid only during its call because the buffer is reused.
// An error can come after some pieces were delivered, so the caller must discard partial output.
void ZipArchive::read(const ArchiveEntry& entry, std::uint64_t limit,
                      const std::function<void(std::span<const std::uint8_t>)>& sink) const {
  std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(archive_.get(), entry.index, 0));
  if (!file) throw ArchiveError("cannot unpack " + entry.path + ": " + zip_strerror(archive_.get()));
  std::array<std::uint8_t, 64 * 1024> buffer;
  std::uint64_t total = 0;
  while (true) {
    const zip_int64_t n = zip_fread(file.get(), buffer.data(), buffer.size());
    if (n < 0) throw ArchiveError("cannot unpack " + entry.path + ": " + zip_file_strerror(file.get()));
    if (n == 0) return;
    total += static_cast<std::uint64_t>(n);
    // Counts the bytes really unpacked, not entry.size, and runs before the sink. With a limit of
    // 100000, a first piece of 65536 is delivered and a second of that size throws.
    if (total > limit) throw ArchiveError("the archive unpacks to more than the update may hold");
    sink(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(n)));
  }
}

}  // namespace yazvil
