// Owning pointers for GLib, GObject and WebKit handles.
#pragma once

#include <glib-object.h>
#include <webkit2/webkit2.h>

#include <memory>

namespace yazvil::gtk {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct ScriptReplyUnref {
  void operator()(WebKitScriptMessageReply* reply) const { webkit_script_message_reply_unref(reply); }
};
using ScriptReplyPtr = std::unique_ptr<WebKitScriptMessageReply, ScriptReplyUnref>;

// A main-loop source that is removed when its owner goes.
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
