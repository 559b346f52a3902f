// Posting tasks to GLib's main context from any thread.
#include "glib_main_loop.h"

#include <memory>

namespace yazvil::gtk {

void GlibMainLoop::post(Task task) {
  auto owned = std::make_unique<Task>(std::move(task));
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  // GLib calls the destroy function on the loop's own thread once the task
  // ran, so whatever the task holds is released there.
  g_source_set_callback(
      source,
      +[](gpointer task) -> gboolean {
        (*static_cast<Task*>(task))();
        return G_SOURCE_REMOVE;
      },
      owned.release(), +[](gpointer task) { delete static_cast<Task*>(task); });
  g_source_attach(source, context_);
  g_source_unref(source);
}

}  // namespace yazvil::gtk
