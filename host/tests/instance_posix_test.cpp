// The one-copy-per-profile lock: hand-over, release, a stale socket, a relaunch.
#include <gtest/gtest.h>
#include <poll.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "temp_dir.h"
#include "yazvil/instance.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using yazvil::InstanceLock;

namespace {

// Serves hand-over requests the way the event loop does.
std::future<int> serveRequests(InstanceLock& lock, int expected) {
  return std::async(std::launch::async, [&lock, expected] {
    int raised = 0;
    for (int i = 0; i < 100 && raised < expected; ++i) {
      pollfd p{lock.listenFd(), POLLIN, 0};
      if (::poll(&p, 1, 100) > 0 && lock.acceptRaiseRequest()) ++raised;
    }
    return raised;
  });
}

}  // namespace

TEST(InstanceLock, SecondStartHandsOverToTheRunningCopy) {
  TempDir dir;
  auto first = InstanceLock::acquire(dir.path, 0ms);
  ASSERT_TRUE(std::holds_alternative<InstanceLock>(first));
  auto& running = std::get<InstanceLock>(first);
  ASSERT_GE(running.listenFd(), 0);
  auto served = serveRequests(running, 2);
  EXPECT_TRUE(std::holds_alternative<InstanceLock::HandedOver>(InstanceLock::acquire(dir.path, 0ms)));
  EXPECT_TRUE(std::holds_alternative<InstanceLock::HandedOver>(InstanceLock::acquire(dir.path, 0ms)));
  EXPECT_EQ(served.get(), 2);
}

// A socket address holds about a hundred bytes; a profile under a long data
// folder must still be reachable by a second start.
TEST(InstanceLock, LongProfilePathStillHandsOver) {
  TempDir dir;
  const fs::path profile = dir.path / std::string(80, 'd') / std::string(80, 'e') / "com.inkvale.yazvil";
  fs::create_directories(profile);
  auto first = InstanceLock::acquire(profile, 0ms);
  ASSERT_TRUE(std::holds_alternative<InstanceLock>(first));
  auto& running = std::get<InstanceLock>(first);
  ASSERT_GE(running.listenFd(), 0);
  EXPECT_TRUE(fs::exists(profile / "instance.sock"));
  auto served = serveRequests(running, 1);
  EXPECT_TRUE(std::holds_alternative<InstanceLock::HandedOver>(InstanceLock::acquire(profile, 0ms)));
  EXPECT_EQ(served.get(), 1);
}

TEST(InstanceLock, EndedCopyFreesTheProfile) {
  TempDir dir;
  {
    auto first = InstanceLock::acquire(dir.path, 0ms);
    ASSERT_TRUE(std::holds_alternative<InstanceLock>(first));
  }
  EXPECT_FALSE(fs::exists(dir.path / "instance.sock"));
  EXPECT_TRUE(std::holds_alternative<InstanceLock>(InstanceLock::acquire(dir.path, 0ms)));
}

TEST(InstanceLock, StaleSocketFromACrashIsReplaced) {
  TempDir dir;
  std::ofstream(dir.path / "instance.sock") << "stale";
  auto first = InstanceLock::acquire(dir.path, 0ms);
  ASSERT_TRUE(std::holds_alternative<InstanceLock>(first));
  EXPECT_GE(std::get<InstanceLock>(first).listenFd(), 0);
}

// A relaunched copy waits for the ending one instead of being turned away.
TEST(InstanceLock, RelaunchWaitsForTheEndingCopy) {
  TempDir dir;
  auto first = std::make_unique<std::variant<InstanceLock, InstanceLock::HandedOver, InstanceLock::Failure>>(
      InstanceLock::acquire(dir.path, 0ms));
  ASSERT_TRUE(std::holds_alternative<InstanceLock>(*first));
  std::thread ending([&] {
    std::this_thread::sleep_for(300ms);
    first.reset();
  });
  auto second = InstanceLock::acquire(dir.path, 5s);
  ending.join();
  EXPECT_TRUE(std::holds_alternative<InstanceLock>(second));
}

TEST(InstanceLock, RunningCopyThatDoesNotAnswerIsAFailureNotAHandOver) {
  TempDir dir;
  auto first = InstanceLock::acquire(dir.path, 0ms);
  ASSERT_TRUE(std::holds_alternative<InstanceLock>(first));
  fs::remove(dir.path / "instance.sock");  // nobody to answer
  auto second = InstanceLock::acquire(dir.path, 0ms);
  ASSERT_TRUE(std::holds_alternative<InstanceLock::Failure>(second));
  EXPECT_NE(std::get<InstanceLock::Failure>(second).message.find(dir.path.string()), std::string::npos);
}
