// The storage check on POSIX: a probe file written, synced and removed, and
// statvfs for the free space.
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "yazvil/instance.h"
#include "yazvil/storage_check.h"

namespace fs = std::filesystem;

namespace yazvil {
namespace {

// Tests whether folders can take data by really writing to them and then asking for their free
// space. checkStorage goes through the folders in order and calls probe first, then statvfs if the
// probe found no trouble; the first problem ends the run and is returned with its folder.
// problemOf sorts the errno of the failed step into a kind the caller can act on, and toJson turns
// the result into the reply.
StorageStatus::Problem problemOf(int error) {
  switch (error) {
    case EROFS:
    case EACCES:
    case EPERM:
      return StorageStatus::Problem::readOnly;
    case ENOSPC:
    case EDQUOT:
      return StorageStatus::Problem::full;
    default:
      return StorageStatus::Problem::unusable;
  }
}

StorageStatus failed(const fs::path& folder, int error) {
  return {problemOf(error), folder, std::strerror(error)};
}

// A probe as big as a small save, so a file system with no room left for
// data fails here even when an empty file still fits.
StorageStatus probe(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return failed(folder, ec.value());
  // The process id keeps two processes probing the same folder from truncating or removing each
  // other's file.
  const fs::path file = folder / (".yazvil-probe-" + std::to_string(::getpid()));
  UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (fd.get() < 0) return failed(folder, errno);
  const std::string block(16 * 1024, 'y');
  // Holds the first failure; the steps after it still run, so the descriptor is closed and the
  // probe file removed on this path too.
  int error = 0;
  for (std::size_t written = 0; written < block.size() && error == 0;) {
    const ssize_t n = ::write(fd.get(), block.data() + written, block.size() - written);
    // An interrupted write leaves error at 0, so the loop tries the same bytes again.
    if (n < 0 && errno != EINTR) error = errno;
    if (n > 0) written += static_cast<std::size_t>(n);
  }
  if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
  // release() hands the descriptor over, so UniqueFd does not close it a second time.
  if (::close(fd.release()) != 0 && error == 0) error = errno;
  ::unlink(file.c_str());
  return error == 0 ? StorageStatus{} : failed(folder, error);
}

}  // namespace

nlohmann::json StorageStatus::toJson() const {
  if (problem == Problem::none) return {{"writable", true}};
  const char* name = problem == Problem::readOnly ? "readOnly" : problem == Problem::full ? "full" : "unusable";
  return {{"writable", false}, {"problem", name}, {"folder", folder.string()}, {"detail", detail}};
}

StorageStatus checkStorage(std::span<const fs::path> folders, std::uint64_t minFreeBytes) {
  for (const auto& folder : folders) {
    if (auto status = probe(folder); status.problem != StorageStatus::Problem::none) return status;
    struct statvfs fsInfo {};
    if (::statvfs(folder.c_str(), &fsInfo) != 0) return failed(folder, errno);
    // The cast comes before the product so it cannot overflow where the block count is a 32-bit
    // type. 1000 blocks of 4096 bytes give 4096000, shown as "4000 KiB free".
    const std::uint64_t free = static_cast<std::uint64_t>(fsInfo.f_bavail) * fsInfo.f_frsize;
    if (free < minFreeBytes) {
      return {StorageStatus::Problem::full, folder, std::to_string(free / 1024) + " KiB free"};
    }
  }
  return {};
}

}  // namespace yazvil
