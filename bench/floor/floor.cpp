// The engine's floor for the start-up benchmark: the least a WebKitGTK
// program does to show a page, built the way Yazvil shows its own. One
// window of Yazvil's size, the same engine setting (no compositing), a web
// view that loads the page named on the command line while the window is
// realized but hidden, shown once the page says it is parsed and has its
// fonts, and its first frame marked. So the benchmark's figure of Yazvil
// against this one is what Yazvil's own bundle, modules and first screen
// cost, not the engine's start.
//
// Prints, on stdout, "floor: <mark> <ms>" on the monotonic clock from entry:
// "window shown" and "page drawn" (the first frame after it was shown).
//
//   floor file:///path/page.html
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

namespace {

gint64 startedAt = 0;

void mark(const char* what) {
  std::printf("floor: %s %.1f\n", what, static_cast<double>(g_get_monotonic_time() - startedAt) / 1000.0);
  std::fflush(stdout);
}

// The same word Yazvil's page gives its host: parsed, styled, fonts loaded.
constexpr const char* kReadyScript = R"((() => {
  const post = () => window.webkit.messageHandlers.ready.postMessage('');
  const ready = () => { void document.documentElement.getBoundingClientRect(); document.fonts.ready.then(post, post); };
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', ready, { once: true });
  else ready();
})();)";

struct Floor {
  GtkWidget* window = nullptr;
  gulong firstDraw = 0;
  bool shown = false;
};

void onReady(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer data) {
  auto* floor = static_cast<Floor*>(data);
  if (floor->shown) return;
  floor->shown = true;
  gtk_widget_show(floor->window);
  gtk_window_present(GTK_WINDOW(floor->window));
  mark("window shown");
}

gboolean onDraw(GtkWidget* widget, cairo_t*, gpointer data) {
  auto* floor = static_cast<Floor*>(data);
  if (!floor->shown) return FALSE;
  mark("page drawn");
  g_signal_handler_disconnect(widget, floor->firstDraw);
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  startedAt = g_get_monotonic_time();
  if (argc != 2) {
    std::fprintf(stderr, "usage: floor URI\n");
    return 2;
  }
  g_setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", FALSE);
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "floor: cannot open the display\n");
    return 1;
  }
  Floor floor;
  // The content manager and the view belong to the window once it holds them.
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-received::ready", G_CALLBACK(onReady), &floor);
  webkit_user_content_manager_register_script_message_handler(content, "ready");
  WebKitUserScript* script = webkit_user_script_new(kReadyScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
  g_object_unref(content);

  floor.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(floor.window), "floor");
  gtk_window_set_default_size(GTK_WINDOW(floor.window), 1100, 760);
  g_signal_connect(floor.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  floor.firstDraw = g_signal_connect_after(floor.window, "draw", G_CALLBACK(onDraw), &floor);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_container_add(GTK_CONTAINER(floor.window), view);
  gtk_widget_show(view);
  gtk_widget_realize(floor.window);
  gtk_main();
  return 0;
}
