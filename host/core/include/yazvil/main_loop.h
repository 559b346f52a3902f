// The main loop: the one thread that owns the window, the web view and all
// bridge traffic. Work on any other thread reaches it only through post().
// The platform layer implements it on its event loop; tests use a queue.
#pragma once

#include <functional>

namespace yazvil {

class MainLoop {
 public:
  using Task = std::function<void()>;

  virtual ~MainLoop() = default;

  // Queues `task` to run on the main thread, never inside this call; safe
  // from any thread. Tasks posted from one thread run in the order posted.
  // The task is run and destroyed on the main thread (or never, once the
  // loop has ended).
  virtual void post(Task task) = 0;
};

}  // namespace yazvil
