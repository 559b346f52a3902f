// Tasks posted to the GLib main loop from other threads run on the loop's
// own thread, in the order each thread posted them, never inside post(),
// and what they hold is released there too.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "glib_main_loop.h"

namespace {

// Each test drives a private GMainContext by hand, so posted tasks run only while the test's own
// thread is inside iterateUntil. Other threads post through GlibMainLoop and are joined first,
// then the test iterates until the expected effects appear or 20 seconds pass. The context must be
// declared before the loop that uses it, so that it is destroyed after it.
struct OwnContext {
  GMainContext* context = g_main_context_new();
  ~OwnContext() { g_main_context_unref(context); }

  template <typename Done>
  bool iterateUntil(Done done) {
    const gint64 deadline = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
    while (!done()) {
      if (g_get_monotonic_time() > deadline) return false;
      // FALSE makes the iteration return at once when nothing is ready; a blocking one could wait
      // forever for a missing task and never reach the deadline check.
      g_main_context_iteration(context, FALSE);
      std::this_thread::yield();
    }
    return true;
  }
};

}  // namespace

TEST(GlibMainLoop, TasksFromOtherThreadsRunOnTheLoopInTheirOrder) {
  OwnContext own;
  yazvil::gtk::GlibMainLoop loop(own.context);
  constexpr int kThreads = 3, kTasks = 200;
  const auto loopThread = std::this_thread::get_id();
  std::map<int, std::vector<int>> ran;  // touched on the loop's thread only
  // Atomic because a task on the wrong thread would write it from there, possibly alongside
  // others.
  std::atomic<bool> elsewhere = false;
  int count = 0;
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    // t is copied because the loop changes it while the thread is running; i is copied into each
    // task for the same reason.
    posters.emplace_back([&, t] {
      for (int i = 0; i < kTasks; ++i) {
        loop.post([&, t, i] {
          if (std::this_thread::get_id() != loopThread) elsewhere = true;
          ran[t].push_back(i);
          ++count;
        });
      }
    });
  }
  for (auto& poster : posters) poster.join();
  ASSERT_TRUE(own.iterateUntil([&] { return count == kThreads * kTasks; }));
  EXPECT_FALSE(elsewhere);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(ran[t].size(), std::size_t{kTasks});
    // Only the order within one thread is promised, so each thread's numbers are checked apart and
    // interleaving between threads is left open.
    for (int i = 0; i < kTasks; ++i) EXPECT_EQ(ran[t][i], i);
  }
}

TEST(GlibMainLoop, APostedTaskNeverRunsInsidePostAndIsReleasedOnTheLoop) {
  OwnContext own;
  yazvil::gtk::GlibMainLoop loop(own.context);
  std::vector<std::string> order;
  std::thread::id releasedOn;
  bool released = false;
  std::thread poster([&] {
    // The deleter runs when the last copy goes, and so records which thread released it.
    auto held = std::shared_ptr<int>(new int(1), [&](int* p) {
      releasedOn = std::this_thread::get_id();
      released = true;
      delete p;
    });
    loop.post([&, held] {
      order.push_back("first");
      loop.post([&] { order.push_back("posted from a task"); });
      order.push_back("first done");
    });
  });
  // After the join the poster's own copy of held is gone, which leaves the task's as the last one.
  poster.join();
  // Waiting for released as well matters, since a task's captures are destroyed only after its
  // body has run.
  ASSERT_TRUE(own.iterateUntil([&] { return order.size() == 3 && released; }));
  EXPECT_EQ(order, (std::vector<std::string>{"first", "first done", "posted from a task"}));
  EXPECT_EQ(releasedOn, std::this_thread::get_id());
}
