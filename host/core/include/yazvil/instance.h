// One running copy per profile. Two copies on one profile would each write
// their whole in-memory document and the last writer would win, so a second
// start hands over to the running copy instead: a lock file and a local
// socket in the profile folder, with no desktop session bus needed. The
// POSIX form is instance-posix.cpp.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace yazvil {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1);

 private:
  int fd_ = -1;
};

// One connection from a second start, read without ever waiting: the
// second start sends "raise\n" and waits for "ok\n".
class HandOverPeer {
 public:
  enum class Status { waiting, raise, closed };
  explicit HandOverPeer(UniqueFd fd) : fd_(std::move(fd)) {}
  int fd() const { return fd_.get(); }
  // Reads what has arrived: `raise` once the request is whole (it is
  // answered at once), `closed` when the peer went or sent anything else.
  Status read();

 private:
  UniqueFd fd_;
  std::string received_;
};

class InstanceLock {
 public:
  // Another copy holds the profile and was asked to show its window.
  struct HandedOver {};
  struct Failure {
    std::string message;
  };

  // `waitForRelease`: how long to wait for a copy that is ending (a relaunch)
  // before handing over to it.
  static std::variant<InstanceLock, HandedOver, Failure> acquire(const std::filesystem::path& profile,
                                                                 std::chrono::milliseconds waitForRelease);

  InstanceLock(InstanceLock&&) = default;
  InstanceLock& operator=(InstanceLock&&) = default;
  ~InstanceLock();

  // The socket to watch for hand-over requests; -1 when it could not be
  // made, and then listenError() says why.
  int listenFd() const { return listen_.get(); }
  const std::string& listenError() const { return listenError_; }
  // A waiting connection, accepted without blocking; nullopt when none waits.
  std::optional<HandOverPeer> acceptPeer();

 private:
  InstanceLock(UniqueFd lock, UniqueFd listen, std::filesystem::path socketPath, std::string listenError);

  UniqueFd lock_;
  UniqueFd listen_;
  std::filesystem::path socketPath_;
  std::string listenError_;
};

}  // namespace yazvil
