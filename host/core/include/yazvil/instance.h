// One running copy per profile. Two copies on one profile would each write
// their whole in-memory document and the last writer would win, so a second
// start hands over to the running copy instead: a lock file and a local
// socket in the profile folder, with no desktop session bus needed. The
// POSIX form is instance-posix.cpp.
#pragma once

#include <chrono>
#include <filesystem>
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
  void reset(int fd = -1);

 private:
  int fd_ = -1;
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
  // Accepts one pending connection; true when it asked for the window.
  bool acceptRaiseRequest();

 private:
  InstanceLock(UniqueFd lock, UniqueFd listen, std::filesystem::path socketPath, std::string listenError);

  UniqueFd lock_;
  UniqueFd listen_;
  std::filesystem::path socketPath_;
  std::string listenError_;
};

}  // namespace yazvil
