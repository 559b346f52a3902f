// The POSIX form of the one-copy-per-profile lock: flock on a lock file and
// a Unix-domain socket beside it for the hand-over.
#include "yazvil/instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>
#include <variant>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace yazvil {
namespace {

constexpr std::string_view kRaise = "raise\n";
constexpr std::string_view kAck = "ok\n";
constexpr std::string_view kSocketName = "instance.sock";

// The address of the socket `name` in `folder`. sun_path holds only about a
// hundred bytes, so a folder whose path is longer is reached through a
// descriptor of it instead: /proc/self/fd/<n>/<name> is short whatever the
// folder's own path. The descriptor stays open while the address is used.
class SocketAddress {
 public:
  static std::variant<SocketAddress, std::string> make(const fs::path& folder, std::string_view name) {
    SocketAddress address;
    std::string path = (folder / name).string();
    if (path.size() >= sizeof address.addr_.sun_path) {
      address.folder_.reset(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
      if (address.folder_.get() < 0) return "cannot open " + folder.string() + ": " + std::strerror(errno);
      path = "/proc/self/fd/" + std::to_string(address.folder_.get()) + "/" + std::string(name);
    }
    address.addr_.sun_family = AF_UNIX;
    std::memcpy(address.addr_.sun_path, path.c_str(), path.size() + 1);
    return address;
  }
  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&addr_); }
  socklen_t size() const { return sizeof addr_; }

 private:
  sockaddr_un addr_{};
  UniqueFd folder_;
};

bool waitFor(int fd, short events, std::chrono::milliseconds timeout) {
  pollfd p{fd, events, 0};
  int rc;
  do {
    rc = ::poll(&p, 1, static_cast<int>(timeout.count()));
  } while (rc < 0 && errno == EINTR);
  return rc > 0;
}

// Asks the running copy to show its window; nullopt once it confirmed, else
// why it could not be asked.
std::optional<std::string> askToRaise(const fs::path& profile) {
  auto made = SocketAddress::make(profile, kSocketName);
  if (auto* error = std::get_if<std::string>(&made)) return *error;
  const auto& address = std::get<SocketAddress>(made);
  // The running copy may be between taking the lock and listening.
  const auto deadline = std::chrono::steady_clock::now() + 2s;
  while (true) {
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) return std::string("cannot make a socket: ") + std::strerror(errno);
    const bool connected = ::connect(fd.get(), address.get(), address.size()) == 0;
    const int connectError = errno;
    if (connected) {
      char reply[8] = {};
      if (::send(fd.get(), kRaise.data(), kRaise.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(kRaise.size()) &&
          waitFor(fd.get(), POLLIN, 5s) && ::recv(fd.get(), reply, sizeof reply - 1, 0) > 0 && kAck == reply) {
        return std::nullopt;
      }
      return "did not answer";
    }
    if (std::chrono::steady_clock::now() > deadline) {
      return connectError == ENOENT ? "cannot be reached: it has no hand-over socket" : "did not answer";
    }
    std::this_thread::sleep_for(50ms);
  }
}

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) reset(std::exchange(other.fd_, -1));
  return *this;
}

void UniqueFd::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

InstanceLock::InstanceLock(UniqueFd lock, UniqueFd listen, fs::path socketPath, std::string listenError)
    : lock_(std::move(lock)),
      listen_(std::move(listen)),
      socketPath_(std::move(socketPath)),
      listenError_(std::move(listenError)) {}

InstanceLock::~InstanceLock() {
  // Only the holder of the lock may remove the socket it made.
  if (lock_.get() >= 0 && listen_.get() >= 0) {
    std::error_code ec;
    fs::remove(socketPath_, ec);
  }
}

std::variant<InstanceLock, InstanceLock::HandedOver, InstanceLock::Failure> InstanceLock::acquire(
    const fs::path& profile, std::chrono::milliseconds waitForRelease) {
  const fs::path lockPath = profile / "instance.lock";
  const fs::path socketPath = profile / kSocketName;
  // Close-on-exec matters: a helper process that inherited the descriptor
  // would keep the lock after this process ended.
  UniqueFd lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (lock.get() < 0) {
    return Failure{"cannot open " + lockPath.string() + ": " + std::strerror(errno)};
  }
  const auto deadline = std::chrono::steady_clock::now() + waitForRelease;
  while (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return Failure{"cannot lock " + lockPath.string() + ": " + std::strerror(errno)};
    if (std::chrono::steady_clock::now() >= deadline) {
      const auto why = askToRaise(profile);
      if (!why) return HandedOver{};
      return Failure{"another copy of Yazvil is using " + profile.string() + " and " + *why};
    }
    std::this_thread::sleep_for(50ms);
  }

  // We hold the lock, so any socket file left is stale.
  std::error_code ec;
  fs::remove(socketPath, ec);
  UniqueFd listen;
  std::string listenError;
  auto made = SocketAddress::make(profile, kSocketName);
  if (auto* error = std::get_if<std::string>(&made)) {
    listenError = *error;
  } else {
    const auto& address = std::get<SocketAddress>(made);
    listen.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (listen.get() < 0 || ::bind(listen.get(), address.get(), address.size()) != 0 ||
        ::listen(listen.get(), 8) != 0) {
      listenError = "cannot listen on " + socketPath.string() + ": " + std::strerror(errno);
      listen.reset();
    }
  }
  return InstanceLock(std::move(lock), std::move(listen), socketPath, std::move(listenError));
}

std::optional<HandOverPeer> InstanceLock::acceptPeer() {
  UniqueFd peer(::accept4(listen_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
  if (peer.get() < 0) return std::nullopt;
  return HandOverPeer(std::move(peer));
}

HandOverPeer::Status HandOverPeer::read() {
  char buffer[16];
  const ssize_t n = ::recv(fd_.get(), buffer, std::min(sizeof buffer, kRaise.size() - received_.size()), 0);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return Status::waiting;
  if (n <= 0) return Status::closed;
  received_.append(buffer, static_cast<std::size_t>(n));
  if (!kRaise.starts_with(received_)) return Status::closed;
  if (received_.size() < kRaise.size()) return Status::waiting;
  ::send(fd_.get(), kAck.data(), kAck.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  return Status::raise;
}

}  // namespace yazvil
