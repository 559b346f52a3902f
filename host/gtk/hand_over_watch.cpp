// Hand-over requests on GLib's main loop: one fd watch and one timeout per
// connection, removed together when the peer is done, gone or too slow.
#include "hand_over_watch.h"

#include <glib-unix.h>

#include <algorithm>

namespace yazvil::gtk {

HandOverWatch::HandOverWatch(InstanceLock& lock, std::function<void()> raise, Limits limits)
    : lock_(lock), raise_(std::move(raise)), limits_(limits) {
  if (lock_.listenFd() < 0) return;
  listening_ = SourceId(g_unix_fd_add(
      lock_.listenFd(), G_IO_IN,
      +[](gint, GIOCondition, gpointer self) -> gboolean {
        static_cast<HandOverWatch*>(self)->acceptWaiting();
        return G_SOURCE_CONTINUE;
      },
      this));
}

void HandOverWatch::acceptWaiting() {
  while (auto connection = lock_.acceptPeer()) {
    if (peers_.size() >= limits_.peers) drop(peers_.front().get());
    auto owned = std::make_unique<Peer>(Peer{this, std::move(*connection), {}, {}});
    Peer* peer = owned.get();
    peers_.push_back(std::move(owned));
    // Removing a source from inside its own callback is allowed; what it
    // returns afterwards is ignored.
    peer->readable = SourceId(g_unix_fd_add(
        peer->connection.fd(), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
        +[](gint, GIOCondition, gpointer data) -> gboolean {
          auto* peer = static_cast<Peer*>(data);
          peer->watch->onReadable(peer);
          return G_SOURCE_CONTINUE;
        },
        peer));
    peer->deadline = SourceId(g_timeout_add(
        static_cast<guint>(limits_.timeout.count()),
        +[](gpointer data) -> gboolean {
          auto* peer = static_cast<Peer*>(data);
          peer->watch->drop(peer);
          return G_SOURCE_CONTINUE;
        },
        peer));
  }
}

void HandOverWatch::onReadable(Peer* peer) {
  const auto status = peer->connection.read();
  if (status == HandOverPeer::Status::waiting) return;
  drop(peer);
  if (status == HandOverPeer::Status::raise) raise_();
}

void HandOverWatch::drop(Peer* peer) {
  std::erase_if(peers_, [peer](const std::unique_ptr<Peer>& p) { return p.get() == peer; });
}

}  // namespace yazvil::gtk
