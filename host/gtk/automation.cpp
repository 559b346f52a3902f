// Automation by WebKitWebDriver: the context allows it, every session learns
// the program's name and version and gets the one window's view.
#include "automation.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include <gtk/gtk.h>

#include "yazvil/app_info.h"

namespace yazvil::gtk {
namespace {

// The view a session gets; weak, as the window owns it.
struct AutomationTarget {
  GWeakRef view;
};

WebKitWebView* onCreateWebView(WebKitAutomationSession*, gpointer data) {
  auto* target = static_cast<AutomationTarget*>(data);
  auto* view = static_cast<WebKitWebView*>(g_weak_ref_get(&target->view));
  if (view == nullptr) return nullptr;
  // The window keeps its reference; the session takes none.
  g_object_unref(view);
  return view;
}

void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  // The driver matches the requested browser name and version against these.
  g_autoptr(WebKitApplicationInfo) info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(app::kCompany).c_str());
  unsigned major = 0, minor = 0, micro = 0;
  std::sscanf(std::string(app::kVersion).c_str(), "%u.%u.%u", &major, &minor, &micro);
  webkit_application_info_set_version(info, major, minor, micro);
  webkit_automation_session_set_application_info(session, info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(onCreateWebView), data);
}

// The driver closes its browsing context at the end of a session: close the
// window the usual way, so storage is written before the process ends.
void onViewClose(WebKitWebView* view, gpointer) {
  GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(view));
  if (gtk_widget_is_toplevel(window)) gtk_widget_destroy(window);
}

}  // namespace

bool automationRequested(const std::vector<std::string>& args) {
  if (std::find(args.begin() + (args.empty() ? 0 : 1), args.end(), kAutomationFlag) == args.end()) return false;
  const char* server = g_getenv("WEBKIT_INSPECTOR_SERVER");
  if (server == nullptr || *server == '\0') {
    std::fprintf(stderr, "yazvil: %s is only for WebKitWebDriver; starting normally\n", kAutomationFlag);
    return false;
  }
  return true;
}

void allowAutomation(WebKitWebContext* context, WebKitWebView* view) {
  auto* target = std::make_unique<AutomationTarget>().release();  // freed with the handler
  g_weak_ref_init(&target->view, view);
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(view, "close", G_CALLBACK(onViewClose), nullptr);
  g_signal_connect_data(context, "automation-started", G_CALLBACK(onAutomationStarted), target,
                        +[](gpointer data, GClosure*) {
                          auto* owned = static_cast<AutomationTarget*>(data);
                          g_weak_ref_clear(&owned->view);
                          std::unique_ptr<AutomationTarget>{owned};
                        },
                        GConnectFlags{});
}

}  // namespace yazvil::gtk
