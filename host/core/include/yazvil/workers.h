// Background work for services that wait on the network or on downloads: a
// small pool of worker threads, and the way such work answers its request on
// the main loop. The responder stays a main-thread object: every outcome and
// event of the work is posted to the main loop, in order, and the responder's
// one-outcome rule decides there what reaches the page.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "yazvil/main_loop.h"
#include "yazvil/responder.h"

namespace yazvil {

class WorkerPool {
 public:
  // `stop` is requested when the pool goes; long work should watch it.
  using Job = std::function<void(std::stop_token stop)>;

  // Threads start when work first needs them, up to `maxThreads`.
  explicit WorkerPool(std::size_t maxThreads);
  // Drops the jobs not yet started, asks the running ones to stop, and waits
  // for them. Destroy the pool before anything its jobs use, the main loop
  // included.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void submit(Job job);

 private:
  void serve(std::stop_token stop);

  const std::size_t maxThreads_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::deque<Job> queue_;
  std::size_t idle_ = 0;
  std::vector<std::jthread> threads_;
};

// What work on a worker tells the request it serves. Each call is posted to
// the main loop; a second outcome, or an event after the outcome, is dropped
// there. Work that ends without an outcome fails the request, so the page
// never waits for an answer that cannot come.
class WorkerReply {
 public:
  WorkerReply(std::shared_ptr<Responder> responder, MainLoop& loop, std::stop_token stop);
  ~WorkerReply();
  WorkerReply(const WorkerReply&) = delete;
  WorkerReply& operator=(const WorkerReply&) = delete;

  void succeed(nlohmann::json value);
  void fail(std::string message);
  void event(nlohmann::json payload);
  // The request ends the process instead of answering (an installer took
  // over): `end` runs on the main loop, and the request is not failed for
  // want of an answer.
  void endProcess(MainLoop::Task end);

  // True once the host is closing: give up and answer nothing more.
  bool stopping() const { return stop_.stop_requested(); }

 private:
  std::shared_ptr<Responder> responder_;
  MainLoop& loop_;
  std::stop_token stop_;
  bool answered_ = false;
};

// Runs a service's work on the pool and answers on the main loop.
class Background {
 public:
  using Work = std::function<void(WorkerReply& reply)>;

  Background(MainLoop& loop, WorkerPool& workers) : loop_(loop), workers_(workers) {}

  // Call on the main thread. `work` runs on a worker; an exception it throws
  // fails the request with its message. `work` must not hold the responder
  // itself: the responder is released on the main thread only.
  void run(std::shared_ptr<Responder> responder, Work work);
  // A reply for work that ends on another thread than the pool's (a
  // transfer engine's), answering on the main loop by the same rules.
  std::shared_ptr<WorkerReply> replyFor(std::shared_ptr<Responder> responder);

 private:
  MainLoop& loop_;
  WorkerPool& workers_;
};

}  // namespace yazvil
