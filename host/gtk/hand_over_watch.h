// Serves the hand-over requests of later starts on the main loop without
// ever waiting on one of them: each connection gets a watch of its own and a
// deadline, and only a few are kept at once (a newcomer pushes out the
// oldest), so peers that connect and say nothing cannot hold up the window
// or a real second start. Needs only GLib.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "glib_source.h"
#include "yazvil/instance.h"

namespace yazvil::gtk {

class HandOverWatch {
 public:
  struct Limits {
    std::chrono::milliseconds timeout{2000};  // a second start asks at once
    std::size_t peers = 8;                    // kept at once
  };

  // `lock` must outlive the watch; `raise` runs on the main loop for every
  // whole request.
  HandOverWatch(InstanceLock& lock, std::function<void()> raise, Limits limits);
  HandOverWatch(const HandOverWatch&) = delete;
  HandOverWatch& operator=(const HandOverWatch&) = delete;

  std::size_t peers() const { return peers_.size(); }

 private:
  struct Peer {
    HandOverWatch* watch;
    HandOverPeer connection;
    SourceId readable;
    SourceId deadline;
  };

  void acceptWaiting();
  void onReadable(Peer* peer);
  void drop(Peer* peer);

  InstanceLock& lock_;
  std::function<void()> raise_;
  Limits limits_;
  std::vector<std::unique_ptr<Peer>> peers_;  // oldest first
  SourceId listening_;
};

}  // namespace yazvil::gtk
