// The one-copy-per-profile lock: hand-over, release, a stale socket, a relaunch.
#include <gtest/gtest.h>
#include <poll.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <thread>
#include <vector>

#include "temp_dir.h"
#include "unix_socket.h"
#include "yazvil/instance.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using yazvil::HandOverPeer;
using yazvil::InstanceLock;

namespace {

// Serves hand-over requests the way the event loop does: each peer is read
// when it has something to say, none is waited for.
std::future<int> serveRequests(InstanceLock& lock, int expected) {
  return std::async(std::launch::async, [&lock, expected] {
    int raised = 0;
    std::vector<HandOverPeer> peers;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (raised < expected && std::chrono::steady_clock::now() < deadline) {
      std::vector<pollfd> fds{{lock.listenFd(), POLLIN, 0}};
      for (const auto& peer : peers) fds.push_back({peer.fd(), POLLIN, 0});
      if (::poll(fds.data(), fds.size(), 100) <= 0) continue;
      while (auto peer = lock.acceptPeer()) peers.push_back(std::move(*peer));
      std::erase_if(peers, [&](HandOverPeer& peer) {
        const auto status = peer.read();
        if (status == HandOverPeer::Status::raise) ++raised;
        return status != HandOverPeer::Status::waiting;
      });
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

// A peer is read as its bytes arrive, and never waited for: a request in
// pieces is answered once whole, and anything else ends the connection.
TEST(InstanceLock, HandOverRequestsAreReadWithoutWaiting) {
  TempDir dir;
  auto first = InstanceLock::acquire(dir.path, 0ms);
  ASSERT_TRUE(std::holds_alternative<InstanceLock>(first));
  auto& running = std::get<InstanceLock>(first);
  using Status = HandOverPeer::Status;
  struct Case {
    std::vector<std::string> pieces;  // sent one at a time, each followed by a read
    std::vector<Status> expected;
    bool hangUp = false;
  };
  const Case cases[] = {
      {{""}, {Status::waiting}},
      {{"rai", "se\n"}, {Status::waiting, Status::raise}},
      {{"hello\n"}, {Status::closed}},
      {{"raise"}, {Status::waiting}},
      {{""}, {Status::closed}, true},
  };
  for (const auto& c : cases) {
    auto client = connectTo(dir.path / "instance.sock");
    pollfd p{running.listenFd(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 2000), 1);
    auto peer = running.acceptPeer();
    ASSERT_TRUE(peer);
    if (c.hangUp) client.reset();
    for (std::size_t i = 0; i < c.pieces.size(); ++i) {
      if (!c.pieces[i].empty()) {
        ASSERT_GT(::send(client.get(), c.pieces[i].data(), c.pieces[i].size(), 0), 0);
      }
      if (!c.pieces[i].empty() || c.hangUp) {
        pollfd q{peer->fd(), POLLIN, 0};
        ::poll(&q, 1, 2000);
      }
      const auto started = std::chrono::steady_clock::now();
      EXPECT_EQ(peer->read(), c.expected[i]) << c.pieces[i];
      EXPECT_LT(std::chrono::steady_clock::now() - started, 50ms);
    }
    if (c.expected.back() == Status::raise) {
      char reply[8] = {};
      EXPECT_GT(::recv(client.get(), reply, sizeof reply - 1, 0), 0);
      EXPECT_STREQ(reply, "ok\n");
    }
  }
  EXPECT_FALSE(running.acceptPeer());  // nobody else waits, and that does not block either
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
