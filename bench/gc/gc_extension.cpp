// A web process extension for the memory benchmark only: when the host
// sends its page the message "yazvil-test-gc", the page's JavaScript heap is
// collected whole, at once, so a reading taken after it counts what the page
// keeps and not garbage the collector had yet to reach. The host loads it
// only from the folder YAZVIL_TEST_WEB_EXTENSIONS names.
#include <JavaScriptCore/JavaScript.h>
#include <webkit2/webkit-web-extension.h>

// Exported by JavaScriptCore for debugging tools: a full collection, now.
extern "C" void JSSynchronousGarbageCollectForDebugging(JSContextRef);

namespace {

gboolean onMessage(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), "yazvil-test-gc") != 0) return FALSE;
  // The frame calls are deprecated for the JSC GLib API, which offers no
  // collection; this is the one way to the page's context here.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  WebKitFrame* frame = webkit_web_page_get_main_frame(page);
  JSGlobalContextRef context = webkit_frame_get_javascript_global_context(frame);
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (context != nullptr) JSSynchronousGarbageCollectForDebugging(context);
  // The answer tells the host the collection is over.
  webkit_user_message_send_reply(message, webkit_user_message_new("yazvil-test-gc", nullptr));
  return TRUE;
}

void onPageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(onMessage), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_signal_connect(extension, "page-created", G_CALLBACK(onPageCreated), nullptr);
}
