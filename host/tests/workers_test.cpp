// Work on the worker pool answers its request on the main loop: events in
// order, exactly one outcome, and the responder touched and released on the
// main thread only. Built with the sanitizers too, so races show there.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <stdexcept>

#include "fakes.h"
#include "yazvil/workers.h"

using nlohmann::json;
using yazvil::Background;
using yazvil::WorkerPool;
using yazvil::WorkerReply;

namespace {

// Members are destroyed in reverse order, so the pool goes while the loop still exists for any
// worker that is about to post to it. Background is built from both and therefore comes last of
// the three.
struct BackgroundTest : ::testing::Test {
  QueueMainLoop loop;
  WorkerPool workers{3};  // destroyed before the loop, as in the host
  Background background{loop, workers};
  const std::thread::id mainThread = std::this_thread::get_id();

  // Runs `work` for a fresh request and returns the request's responder once
  // the worker has let go of it and everything it posted has run.
  std::shared_ptr<RecordingResponder> run(Background::Work work) {
    auto responder = std::make_shared<RecordingResponder>();
    background.run(responder, std::move(work));
    // A count of 1 means that only this function still holds the responder, so its records can be
    // read without racing a worker. EXPECT is used because gtest's ASSERT macros return without a
    // value, which a function returning a pointer cannot do.
    EXPECT_TRUE(loop.runUntil([&] { return responder.use_count() == 1; }));
    return responder;
  }
};

}  // namespace

TEST_F(BackgroundTest, WorkAnswersOnTheMainLoopWithItsEventsInOrder) {
  // Atomic because the worker writes it and the main thread reads it.
  std::atomic<std::thread::id> workedOn;
  const auto r = run([&](WorkerReply& reply) {
    workedOn = std::this_thread::get_id();
    for (int chunk = 1; chunk <= 3; ++chunk) reply.event({{"event", "Progress"}, {"data", {{"chunkLength", chunk}}}});
    reply.succeed("done");
  });
  EXPECT_NE(workedOn.load(), mainThread);
  EXPECT_EQ(r->outcomes, (std::vector<json>{{{"ok", true}, {"value", "done"}}}));
  ASSERT_EQ(r->events.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(r->events[i]["data"]["chunkLength"], i + 1);
  // The calls on the reply were made on a worker, yet each thread recorded by the responder must
  // be the main one.
  for (const auto& id : r->threads) EXPECT_EQ(id, mainThread);
}

TEST_F(BackgroundTest, ExactlyOneOutcomeWhateverTheWorkDoes) {
  struct Case {
    const char* name;
    std::function<void(WorkerReply&)> work;
    json outcome;
    std::vector<json> events;
  };
  const json ok2 = {{"ok", true}, {"value", 2}};
  // The first outcome closes the request. In "answers twice", succeed(2) stands and both
  // fail("late") and succeed(3) are dropped; in the next case event 1 arrives but event 3, sent
  // after the outcome, does not. An exception becomes a failure carrying its what() text, unless
  // an answer was already given. Work that returns silently still gets a failure, so the caller is
  // not left waiting.
  const Case cases[] = {
      {"answers twice", [](WorkerReply& r) { r.succeed(2); r.fail("late"); r.succeed(3); }, ok2, {}},
      {"event after the outcome", [](WorkerReply& r) { r.event(1); r.succeed(2); r.event(3); }, ok2, {1}},
      {"fails", [](WorkerReply& r) { r.event(1); r.fail("no network"); r.succeed(2); },
       {{"ok", false}, {"error", "no network"}}, {1}},
      {"throws", [](WorkerReply& r) { r.event(1); throw std::runtime_error("invalid updater binary format"); },
       {{"ok", false}, {"error", "invalid updater binary format"}}, {1}},
      {"throws after answering", [](WorkerReply& r) { r.succeed(2); throw std::runtime_error("after"); }, ok2, {}},
      {"ends without an answer", [](WorkerReply& r) { r.event(1); },
       {{"ok", false}, {"error", "the request ended without an answer"}}, {1}},
  };
  for (const auto& c : cases) {
    const auto r = run(c.work);
    EXPECT_EQ(r->outcomes, std::vector<json>{c.outcome}) << c.name;
    EXPECT_EQ(r->events, c.events) << c.name;
  }
}

TEST_F(BackgroundTest, AnAnswerGivenOnTheMainThreadFirstWins) {
  std::promise<void> answered;
  auto responder = std::make_shared<RecordingResponder>();
  // The future holds the worker back until the main thread has answered. A shared_future can be
  // copied, which keeps the lambda copyable as well.
  background.run(responder, [wait = answered.get_future().share()](WorkerReply& reply) {
    wait.wait();
    reply.event("late");
    reply.succeed("late");
  });
  // This must come before set_value: released earlier, the worker could get its answer in first
  // and the result would depend on timing.
  responder->fail("cancelled");
  answered.set_value();
  ASSERT_TRUE(loop.runUntil([&] { return responder.use_count() == 1; }));
  EXPECT_EQ(responder->outcomes, (std::vector<json>{{{"ok", false}, {"error", "cancelled"}}}));
  EXPECT_TRUE(responder->events.empty());
}

TEST_F(BackgroundTest, ManyRequestsAtOnceEachGetTheirOwnAnswer) {
  constexpr int kRequests = 40, kEvents = 5;
  std::vector<std::shared_ptr<RecordingResponder>> responders;
  for (int i = 0; i < kRequests; ++i) {
    responders.push_back(std::make_shared<RecordingResponder>());
    // The index is captured by value because the work may run after this loop has moved on. With
    // 40 requests for three workers, most wait in the queue while others are being answered.
    background.run(responders.back(), [i](WorkerReply& reply) {
      // Each event is the pair of request and event number, so request 7 must receive [7,0] to
      // [7,4]; a mixed-up or reordered delivery shows in the values.
      for (int e = 0; e < kEvents; ++e) reply.event({i, e});
      reply.succeed(i);
    });
  }
  ASSERT_TRUE(loop.runUntil([&] {
    return std::all_of(responders.begin(), responders.end(), [](const auto& r) { return r.use_count() == 1; });
  }));
  for (int i = 0; i < kRequests; ++i) {
    const auto& r = *responders[i];
    EXPECT_EQ(r.outcomes, (std::vector<json>{{{"ok", true}, {"value", i}}})) << i;
    ASSERT_EQ(r.events.size(), std::size_t{kEvents}) << i;
    for (int e = 0; e < kEvents; ++e) EXPECT_EQ(r.events[e], json({i, e}));
    for (const auto& id : r.threads) EXPECT_EQ(id, mainThread);
  }
}

// A responder may hold objects of the window, which only the main thread
// may release; the worker must never drop the last reference.
TEST_F(BackgroundTest, TheResponderIsReleasedOnTheMainThread) {
  // The destructor writes through a pointer to a local of the test, so each round has to wait for
  // the release before that local goes out of scope.
  struct Tracked : RecordingResponder {
    std::thread::id* releasedOn;
    explicit Tracked(std::thread::id* where) : releasedOn(where) {}
    ~Tracked() override { *releasedOn = std::this_thread::get_id(); }
  };
  for (int round = 0; round < 20; ++round) {
    std::thread::id releasedOn;
    // The test keeps no reference of its own, so the last one is dropped somewhere in the code
    // under test. Repeated rounds vary whether the worker or the main loop finishes with it first.
    background.run(std::make_shared<Tracked>(&releasedOn), [](WorkerReply& reply) { reply.succeed(true); });
    // A default-constructed id stands for no thread and so serves as "not released yet".
    ASSERT_TRUE(loop.runUntil([&] { return releasedOn != std::thread::id(); }));
    EXPECT_EQ(releasedOn, mainThread);
  }
}

TEST(WorkerPool, ClosingStopsRunningWorkAndDropsQueuedWork) {
  std::promise<void> started;
  std::atomic<bool> sawStop = false, queuedRan = false;
  {
    // With a single worker, the first job occupies the whole pool and the second can only wait in
    // the queue. The flags are declared outside the block because the jobs refer to them until the
    // pool is gone.
    WorkerPool pool(1);
    pool.submit([&](std::stop_token stop) {
      started.set_value();
      while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      sawStop = true;
    });
    pool.submit([&](std::stop_token) { queuedRan = true; });
    // Without this wait the pool could close before the first job began and drop it too, leaving
    // sawStop false.
    started.get_future().wait();
  }
  EXPECT_TRUE(sawStop);
  EXPECT_FALSE(queuedRan);
}

TEST(WorkerPool, RunsJobsSideBySideUpToItsSize) {
  WorkerPool pool(2);
  std::promise<void> firstIn, secondIn;
  auto first = firstIn.get_future().share(), second = secondIn.get_future().share();
  // Each job waits for the other: they finish only if both run at once.
  std::atomic<int> finished = 0;
  // In a pool that ran one job at a time, this one would time out uncounted, and the next would
  // find firstIn already set and count itself, so finished would stop at 1 instead of 2.
  pool.submit([&, second](std::stop_token) {
    firstIn.set_value();
    if (second.wait_for(std::chrono::seconds(20)) == std::future_status::ready) ++finished;
  });
  pool.submit([&, first](std::stop_token) {
    secondIn.set_value();
    if (first.wait_for(std::chrono::seconds(20)) == std::future_status::ready) ++finished;
  });
  // The deadline turns a missing job into a failed expectation instead of a test that hangs.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (finished < 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(finished, 2);
}
