// Reading and writing the progress file with POSIX calls: the write goes to
// a new file in the same folder, is synced, and is renamed into place.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <random>
#include <stdexcept>

#include "yazvil/progress_file.h"

namespace yazvil {
namespace {

[[noreturn]] void fail(const char* what, const std::filesystem::path& path, int error) {
  throw std::runtime_error(std::string(what) + " " + path.string() + ": " + std::strerror(error));
}

// A descriptor closed when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now, so a failing close (a delayed write error) is seen.
  int release() {
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

bool isUtf8(const std::string& text) {
  try {
    (void)nlohmann::json(text).dump();
    return true;
  } catch (const nlohmann::json::type_error&) {
    return false;
  }
}

}  // namespace

ProgressFileRead readProgressFile(const std::filesystem::path& path, std::uintmax_t limit) {
  // Non-blocking open: a named pipe picked by mistake must not hang the read.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) fail("cannot open", path, errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) fail("cannot read", path, errno);
  if (!S_ISREG(st.st_mode)) throw std::runtime_error("not a regular file: " + path.string());
  ProgressFileRead out;
  out.size = static_cast<std::uintmax_t>(st.st_size);
  if (out.size > limit) return out;
  std::string text;
  std::array<char, 65536> buffer{};
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail("cannot read", path, errno);
    if (n == 0) break;
    text.append(buffer.data(), static_cast<std::size_t>(n));
    // A file that grew while it was read is held to the same bound.
    if (text.size() > limit) {
      out.size = text.size();
      return out;
    }
  }
  out.size = text.size();
  if (isUtf8(text)) out.text = std::move(text);
  return out;
}

void writeFileAtomically(const std::filesystem::path& path, std::string_view text) {
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  std::random_device random;
  std::filesystem::path temp;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temp = folder / ("." + path.filename().string() + "." + std::to_string(random() % 1000000) + ".part");
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0 && (errno != EEXIST || attempt >= 16)) fail("cannot write", path, errno);
  }
  Fd file(fd);
  const auto discard = [&temp] { ::unlink(temp.c_str()); };
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(file.get(), text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      discard();
      fail("cannot write", path, error);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(file.get()) != 0 || file.release() != 0) {
    const int error = errno;
    discard();
    fail("cannot write", path, error);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int error = errno;
    discard();
    fail("cannot write", path, error);
  }
  // The rename itself reaches the disk with the folder.
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
}

}  // namespace yazvil
