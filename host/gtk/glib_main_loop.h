// The main loop on GLib's main context: a posted task becomes a one-shot
// idle source of default priority. Sources of one priority are dispatched
// in the order they were attached, so tasks keep the order they were posted
// in. Needs only GLib, so its test runs without a display.
#pragma once

#include <glib.h>

#include "yazvil/main_loop.h"

namespace yazvil::gtk {

class GlibMainLoop final : public MainLoop {
 public:
  // The context whose loop runs the tasks; nullptr: the default one, which
  // GTK's loop runs.
  explicit GlibMainLoop(GMainContext* context = nullptr) : context_(context) {}

  void post(Task task) override;

 private:
  GMainContext* context_;
};

}  // namespace yazvil::gtk
