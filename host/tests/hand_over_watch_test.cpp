// Hand-over requests served on GLib's loop: peers that connect and say
// nothing hold up neither the loop nor a real second start, and go at their
// deadline.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <vector>

#include "hand_over_watch.h"
#include "temp_dir.h"
#include "unix_socket.h"

using namespace std::chrono_literals;
using yazvil::InstanceLock;
using yazvil::gtk::HandOverWatch;

namespace {

template <typename Done>
bool iterateUntil(Done done, std::chrono::milliseconds timeout = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

}  // namespace

TEST(HandOverWatch, SilentPeersHoldUpNeitherTheLoopNorASecondStart) {
  TempDir dir;
  auto first = InstanceLock::acquire(dir.path, 0ms);
  ASSERT_TRUE(std::holds_alternative<InstanceLock>(first));
  int raised = 0;
  HandOverWatch watch(std::get<InstanceLock>(first), [&] { ++raised; }, {.timeout = 10s, .peers = 8});
  // Accepting them takes no waiting; past eight the oldest are pushed out.
  std::vector<yazvil::UniqueFd> silent;
  const auto accepting = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < 10; ++i) {
    silent.push_back(connectTo(dir.path / "instance.sock"));
    ASSERT_TRUE(iterateUntil([&] { return watch.peers() == std::min<std::size_t>(i + 1, 8); }));
  }
  EXPECT_LT(std::chrono::steady_clock::now() - accepting, 500ms);

  const auto started = std::chrono::steady_clock::now();
  auto second = std::async(std::launch::async, [&] { return InstanceLock::acquire(dir.path, 0ms); });
  ASSERT_TRUE(iterateUntil([&] { return second.wait_for(0s) == std::future_status::ready; }));
  EXPECT_TRUE(std::holds_alternative<InstanceLock::HandedOver>(second.get()));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
  EXPECT_EQ(raised, 1);
}

TEST(HandOverWatch, APeerThatSaysNothingIsDroppedAtItsDeadline) {
  TempDir dir;
  auto first = InstanceLock::acquire(dir.path, 0ms);
  ASSERT_TRUE(std::holds_alternative<InstanceLock>(first));
  HandOverWatch watch(std::get<InstanceLock>(first), [] {}, {.timeout = 200ms, .peers = 8});
  // Timed from before the connection: the deadline starts at the accept,
  // which a loaded machine may notice late.
  const auto connected = std::chrono::steady_clock::now();
  auto client = connectTo(dir.path / "instance.sock");
  ASSERT_TRUE(iterateUntil([&] { return watch.peers() == 1; }));
  ASSERT_TRUE(iterateUntil([&] { return watch.peers() == 0; }));
  EXPECT_GE(std::chrono::steady_clock::now() - connected, 190ms);
  char byte;
  EXPECT_EQ(::recv(client.get(), &byte, 1, 0), 0);  // closed, not left hanging
}
