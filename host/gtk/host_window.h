// The main window: a GTK window holding the web view that shows the bundle.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "gobject_ptr.h"
#include "yazvil/instance.h"
#include "yazvil/services.h"

namespace yazvil::gtk {

struct StartupError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct HostOptions {
  std::filesystem::path profile;
  std::filesystem::path cache;
  std::vector<std::string> args;           // as the process got them
  std::optional<std::string> extraScript;  // YAZVIL_TEST_SCRIPT, for tests and benchmarks
  bool timing = false;                     // YAZVIL_TIMING: print start-up marks
  gint64 startedAt = 0;                    // g_get_monotonic_time() at entry
};

class HostWindow final : public HostPlatform {
 public:
  HostWindow(HostOptions options, InstanceLock lock);
  ~HostWindow() override;
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  // Runs the event loop until the window closes; the process's exit code.
  int run();

  std::optional<std::string> openUri(const std::string& uri) override;
  bool isPortable() override;
  std::optional<std::string> relaunch() override;
  void exit(int code) override;

 private:
  void buildWebView();
  void buildWindow();
  void quit(int code);
  void mark(const char* what) const;

  static void onRequest(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer self);
  static void onConsole(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self);
  static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer self);
  static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self);
  static void onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);
  static void serveAsset(WebKitURISchemeRequest* request, gpointer self);

  HostOptions options_;
  InstanceLock lock_;
  Services services_;
  GObjectPtr<WebKitWebContext> context_;
  GObjectPtr<WebKitUserContentManager> content_;
  GtkWidget* window_ = nullptr;  // owned by GTK's toplevel list until destroyed
  WebKitWebView* view_ = nullptr;  // owned by window_
  std::vector<SourceId> sources_;
  bool loadedOnce_ = false;
  bool quitting_ = false;
  int exitCode_ = 0;
  // Counts committed documents, so a request's events never reach a later one.
  std::shared_ptr<unsigned> generation_ = std::make_shared<unsigned>(0);
};

}  // namespace yazvil::gtk
