// The worker pool and the way worker results reach the main loop.
#include "yazvil/workers.h"

#include <exception>

namespace yazvil {

WorkerPool::WorkerPool(std::size_t maxThreads) : maxThreads_(maxThreads == 0 ? 1 : maxThreads) {}

WorkerPool::~WorkerPool() {
  std::deque<Job> dropped;
  {
    std::lock_guard lock(mutex_);
    dropped.swap(queue_);
    // Every thread is told at once, so none starts another job while the
    // others are joined one by one.
    for (auto& thread : threads_) thread.request_stop();
  }
  threads_.clear();  // joins
}

void WorkerPool::submit(Job job) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(job));
  if (idle_ == 0 && threads_.size() < maxThreads_) {
    threads_.emplace_back([this](std::stop_token stop) { serve(stop); });
  } else {
    wake_.notify_one();
  }
}

void WorkerPool::serve(std::stop_token stop) {
  while (true) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      ++idle_;
      const bool ready = wake_.wait(lock, stop, [this] { return !queue_.empty(); });
      --idle_;
      if (!ready || stop.stop_requested()) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    job(stop);
  }
}

WorkerReply::WorkerReply(std::shared_ptr<Responder> responder, MainLoop& loop, std::stop_token stop)
    : responder_(std::move(responder)), loop_(loop), stop_(std::move(stop)) {}

WorkerReply::~WorkerReply() {
  // The last reference goes to the main loop too: a responder may hold
  // objects of the window that only the main thread may release.
  loop_.post([responder = std::move(responder_), answered = answered_] {
    if (!answered) responder->fail("the request ended without an answer");
  });
}

void WorkerReply::succeed(nlohmann::json value) {
  answered_ = true;
  loop_.post([responder = responder_, value = std::move(value)] { responder->succeed(value); });
}

void WorkerReply::fail(std::string message) {
  answered_ = true;
  loop_.post([responder = responder_, message = std::move(message)] { responder->fail(message); });
}

void WorkerReply::event(nlohmann::json payload) {
  loop_.post([responder = responder_, payload = std::move(payload)] { responder->event(payload); });
}

void WorkerReply::endProcess(MainLoop::Task end) {
  answered_ = true;
  loop_.post(std::move(end));
}

void Background::run(std::shared_ptr<Responder> responder, Work work) {
  workers_.submit([&loop = loop_, responder = std::move(responder),
                   work = std::move(work)](std::stop_token stop) mutable {
    // The reply takes the job's only reference, so that none is left to
    // be dropped on this thread.
    WorkerReply reply(std::move(responder), loop, stop);
    try {
      work(reply);
    } catch (const std::exception& e) {
      reply.fail(e.what());
    } catch (...) {
      reply.fail("unknown error");
    }
  });
}

std::shared_ptr<WorkerReply> Background::replyFor(std::shared_ptr<Responder> responder) {
  return std::make_shared<WorkerReply>(std::move(responder), loop_, std::stop_token());
}

}  // namespace yazvil
