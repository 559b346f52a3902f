// A GLib main-loop source owned by C++: removed when its owner goes. Needs
// only GLib, so code that uses it is tested without a display.
#pragma once

#include <glib.h>

#include <utility>

namespace yazvil::gtk {

class SourceId {
 public:
  SourceId() = default;
  explicit SourceId(guint id) : id_(id) {}
  SourceId(SourceId&& other) noexcept : id_(other.id_) { other.id_ = 0; }
  SourceId& operator=(SourceId&& other) noexcept {
    std::swap(id_, other.id_);
    return *this;
  }
  ~SourceId() {
    if (id_ != 0) g_source_remove(id_);
  }

 private:
  guint id_ = 0;
};

}  // namespace yazvil::gtk
