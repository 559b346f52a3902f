// The main window: a GTK window holding the web view that shows the bundle
// from the private origin. It puts the host together: the main loop and the
// workers, the platform hooks, the services of the window `main` and the
// bridge channel to them.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge_channel.h"
#include "file_dialogs.h"
#include "glib_main_loop.h"
#include "gobject_ptr.h"
#include "gtk_platform.h"
#include "hand_over_watch.h"
#include "yazvil/http_client.h"
#include "yazvil/instance.h"
#include "yazvil/services.h"
#include "yazvil/workers.h"

namespace yazvil::gtk {

struct HostOptions {
  std::filesystem::path profile;
  std::filesystem::path cache;
  std::vector<std::string> args;           // as the process got them
  std::optional<std::string> extraScript;  // YAZVIL_TEST_SCRIPT, for tests and benchmarks
  std::optional<std::string> initScript;   // YAZVIL_TEST_INIT_SCRIPT: the same, before any page script
  bool timing = false;                     // YAZVIL_TIMING: print start-up marks
  // YAZVIL_TEST_WEB_EXTENSIONS: a folder of web process extensions, for the
  // memory benchmark's collection probe; SIGUSR1 then sends the page the
  // message "yazvil-test-gc".
  std::optional<std::filesystem::path> testExtensions;
  bool automation = false;                 // started by WebKitWebDriver (see automation.h)
  gint64 startedAt = 0;                    // g_get_monotonic_time() at entry
  // Variables the host set for its own engine; a program opened for the
  // learner (their browser) starts without them.
  std::vector<std::string> ownEnvironment;
};

class HostWindow final {
 public:
  HostWindow(HostOptions options, InstanceLock lock);
  ~HostWindow();
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  // Runs the event loop until the window closes; the process's exit code.
  int run();

 private:
  void buildWebView();
  void buildWindow();
  void quit(int code);
  // Shows the window the first time it is called; `why` goes to the timing output.
  void show(const char* why);
  void mark(const char* what) const;

  static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer self);
  static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self);
  static gboolean onContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult* hit,
                                gpointer self);
  static void onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);
  static void serveAsset(WebKitURISchemeRequest* request, gpointer self);

  HostOptions options_;
  InstanceLock lock_;
  // Declared in this order so that the workers stop before the main loop and
  // the services they may use go.
  GlibMainLoop mainLoop_;
  WorkerPool workers_{2};  // two: an update check never waits behind a download
  Background background_{mainLoop_, workers_};
  TransferEngine transfers_;  // the page's requests, which hold no worker while they wait
  GtkPlatform platform_;
  NativeFileDialogs fileDialogs_;
  Services services_;
  GObjectPtr<WebKitWebContext> context_;
  GObjectPtr<WebKitUserContentManager> content_;
  std::unique_ptr<BridgeChannel> bridge_;
  GtkWidget* window_ = nullptr;  // owned by GTK's toplevel list until destroyed
  WebKitWebView* view_ = nullptr;  // owned by window_
  std::vector<SourceId> sources_;
  std::unique_ptr<HandOverWatch> handOver_;
  SourceId showAnyway_;
  gulong firstDraw_ = 0;  // the first-frame mark's handler, until it has run
  bool shown_ = false;
  bool loadedOnce_ = false;
  bool quitting_ = false;
  int exitCode_ = 0;
};

}  // namespace yazvil::gtk
