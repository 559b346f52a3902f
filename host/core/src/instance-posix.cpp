// The POSIX form of the one-copy-per-profile lock: flock on a lock file and
// a Unix-domain socket beside it for the hand-over.
#include "yazvil/instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace yazvil {
namespace {

constexpr std::string_view kRaise = "raise\n";
constexpr std::string_view kAck = "ok\n";

std::optional<sockaddr_un> socketAddress(const fs::path& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof addr.sun_path) return std::nullopt;
  std::memcpy(addr.sun_path, text.c_str(), text.size() + 1);
  return addr;
}

bool waitFor(int fd, short events, std::chrono::milliseconds timeout) {
  pollfd p{fd, events, 0};
  int rc;
  do {
    rc = ::poll(&p, 1, static_cast<int>(timeout.count()));
  } while (rc < 0 && errno == EINTR);
  return rc > 0;
}

// Asks the running copy to show its window; true once it confirmed.
bool askToRaise(const fs::path& socketPath) {
  const auto addr = socketAddress(socketPath);
  if (!addr) return false;
  // The running copy may be between taking the lock and listening.
  const auto deadline = std::chrono::steady_clock::now() + 2s;
  while (true) {
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) return false;
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) == 0) {
      if (::send(fd.get(), kRaise.data(), kRaise.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(kRaise.size())) {
        return false;
      }
      char reply[8] = {};
      return waitFor(fd.get(), POLLIN, 5s) && ::recv(fd.get(), reply, sizeof reply - 1, 0) > 0 &&
             kAck == reply;
    }
    if (std::chrono::steady_clock::now() > deadline) return false;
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

InstanceLock::InstanceLock(UniqueFd lock, UniqueFd listen, fs::path socketPath)
    : lock_(std::move(lock)), listen_(std::move(listen)), socketPath_(std::move(socketPath)) {}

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
  const fs::path socketPath = profile / "instance.sock";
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
      if (askToRaise(socketPath)) return HandedOver{};
      return Failure{"another copy of Yazvil is using " + profile.string() + " and did not answer"};
    }
    std::this_thread::sleep_for(50ms);
  }

  // We hold the lock, so any socket file left is stale.
  std::error_code ec;
  fs::remove(socketPath, ec);
  UniqueFd listen;
  if (const auto addr = socketAddress(socketPath)) {
    listen.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (listen.get() >= 0 &&
        (::bind(listen.get(), reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) != 0 ||
         ::listen(listen.get(), 8) != 0)) {
      listen.reset();
    }
  }
  return InstanceLock(std::move(lock), std::move(listen), socketPath);
}

bool InstanceLock::acceptRaiseRequest() {
  UniqueFd peer(::accept4(listen_.get(), nullptr, nullptr, SOCK_CLOEXEC));
  if (peer.get() < 0) return false;
  char request[16] = {};
  if (!waitFor(peer.get(), POLLIN, 1s) || ::recv(peer.get(), request, sizeof request - 1, 0) <= 0 ||
      kRaise != request) {
    return false;
  }
  ::send(peer.get(), kAck.data(), kAck.size(), MSG_NOSIGNAL);
  return true;
}

}  // namespace yazvil
