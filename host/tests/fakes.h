// Stand-ins for the platform layer in the host's unit tests: a responder
// that records what reaches the page, a platform that records what it was
// asked to do, and a main loop that is a queue run by the test's own thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "yazvil/host_platform.h"
#include "yazvil/main_loop.h"
#include "yazvil/responder.h"

class RecordingResponder : public yazvil::Responder {
 public:
  std::vector<nlohmann::json> outcomes;
  std::vector<nlohmann::json> events;
  // Every call that reached the page, and the thread it came on.
  std::vector<std::thread::id> threads;

 protected:
  void sendOutcome(const std::string& text) override {
    outcomes.push_back(nlohmann::json::parse(text));
    threads.push_back(std::this_thread::get_id());
  }
  void sendEvent(const std::string& text) override {
    events.push_back(nlohmann::json::parse(text));
    threads.push_back(std::this_thread::get_id());
  }
};

class FakePlatform : public yazvil::HostPlatform {
 public:
  std::vector<std::string> opened;
  std::optional<std::string> openError;
  int relaunches = 0;
  std::optional<std::string> relaunchError;
  std::vector<int> exits;
  yazvil::InstallKind kind = yazvil::InstallKind::Portable;

  FakePlatform() = default;
  explicit FakePlatform(yazvil::InstallKind installKind) : kind(installKind) {}

  std::optional<std::string> openUri(const std::string& uri) override {
    opened.push_back(uri);
    return openError;
  }
  yazvil::InstallKind installKind() override { return kind; }
  std::optional<std::string> relaunch() override {
    ++relaunches;
    return relaunchError;
  }
  void exit(int code) override { exits.push_back(code); }
};

// Tasks run only inside runUntil(), on the thread that calls it, the way the
// event loop runs them on the main thread.
class QueueMainLoop : public yazvil::MainLoop {
 public:
  void post(Task task) override {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    posted_.notify_all();
  }

  // Runs posted tasks until `done()` holds; false if it did not within `timeout`.
  template <typename Done>
  bool runUntil(Done done, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      Task task;
      {
        std::unique_lock lock(mutex_);
        if (!posted_.wait_until(lock, deadline, [this] { return !tasks_.empty(); })) return false;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
    return true;
  }

  // Runs whatever is queued now.
  void runPending() {
    while (true) {
      Task task;
      {
        std::lock_guard lock(mutex_);
        if (tasks_.empty()) return;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<Task> tasks_;
};

// Sends one request from the application's own page, as the bridge does,
// and runs the main loop until nothing holds the request any longer: it was
// answered, or its work ended without an answer (a started installer).
template <typename Services>
std::shared_ptr<RecordingResponder> sendRequest(Services& services, QueueMainLoop& loop, const nlohmann::json& request,
                                                std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
  auto responder = std::make_shared<RecordingResponder>();
  services.handle("main", "yazvil://app/", request.dump(), responder);
  loop.runUntil([&] { return responder.use_count() == 1; }, timeout);
  return responder;
}
