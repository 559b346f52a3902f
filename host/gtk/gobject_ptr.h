// Owning pointers for GLib, GObject and WebKit handles.
#pragma once

#include <glib-object.h>
#include <webkit2/webkit2.h>

#include <memory>

#include "glib_source.h"

namespace yazvil::gtk {

// Gives back one reference, so the pointer must be handed one of its own; a borrowed object needs
// g_object_ref first.
struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Script replies have their own reference count and are not GObjects.
struct ScriptReplyUnref {
  void operator()(WebKitScriptMessageReply* reply) const { webkit_script_message_reply_unref(reply); }
};
using ScriptReplyPtr = std::unique_ptr<WebKitScriptMessageReply, ScriptReplyUnref>;

}  // namespace yazvil::gtk
