// The main window and its web view: the private origin, navigation policy,
// load events, the hand-over from a second start, and ending on a signal.
#include "host_window.h"

#include <glib-unix.h>
#include <libsoup/soup.h>

#include <cstdio>
#include <utility>

#include "automation.h"
#include "service_groups.h"
#include "user_script.h"
#include "window_icon.h"
#include "yazvil/app_info.h"
#include "yazvil/assets.h"
#include "yazvil/page_scripts.h"
#include "yazvil/url.h"

namespace yazvil::gtk {

namespace {

// The web view's data folder in the profile, and the folder of its
// key-value storage in there, where the learner's document lives.
std::filesystem::path webViewData(const std::filesystem::path& profile) { return profile / "webkit"; }

std::vector<std::filesystem::path> storageFolders(const std::filesystem::path& profile) {
  return {profile, webViewData(profile), webViewData(profile) / "localstorage"};
}

// The window background of the UI's first frame (the default theme's),
// painted by the window and the web view before the page paints anything,
// so the window never flashes white.
constexpr const char* kFirstFrameBackground = "#0C1222";

// The page script that says the document is ready to be shown posts here.
constexpr const char* kReadyHandler = "yvReady";

// How long the window waits for the page's word before it shows anyway: only
// a page that hangs or fails before it is ready ever takes this long.
constexpr guint kShowAnywayMs = 5000;

}  // namespace

HostWindow::HostWindow(HostOptions options, InstanceLock lock)
    : options_(std::move(options)),
      lock_(std::move(lock)),
      platform_(options_.args, options_.ownEnvironment, [this](int code) { quit(code); }),
      fileDialogs_([this] { return window_ != nullptr ? GTK_WINDOW(window_) : nullptr; }),
      services_(std::string(app::kWindowLabel),
                mainWindowServices({platform_, background_, transfers_, networkSettingsFromBuild(),
                                    updateConfigFromBuild(options_.args), storageFolders(options_.profile),
                                    &fileDialogs_})) {
  buildWebView();
  buildWindow();
}

HostWindow::~HostWindow() {
  sources_.clear();
  if (window_ != nullptr) gtk_widget_destroy(window_);
}

void HostWindow::mark(const char* what) const {
  if (!options_.timing) return;
  std::fprintf(stderr, "yazvil: timing %s %.1f ms\n", what,
               static_cast<double>(g_get_monotonic_time() - options_.startedAt) / 1000.0);
}

void HostWindow::buildWebView() {
  const std::string data = webViewData(options_.profile).string();
  const std::string cache = options_.cache.string();
  // Set explicitly: the default folders follow the executable's name, and a
  // renamed or replaced executable would not find the learner's data.
  g_autoptr(WebKitWebsiteDataManager) manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  context_.reset(webkit_web_context_new_with_website_data_manager(manager));
  webkit_web_context_set_cache_model(context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  if (options_.testExtensions) {
    webkit_web_context_set_web_extensions_directory(context_.get(), options_.testExtensions->c_str());
  }

  const std::string scheme(app::kScheme);
  webkit_web_context_register_uri_scheme(context_.get(), scheme.c_str(), &HostWindow::serveAsset, this, nullptr);
  // Secure and CORS-enabled, so module scripts load and storage is kept.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

  content_.reset(webkit_user_content_manager_new());
  bridge_ = std::make_unique<BridgeChannel>(content_.get(), services_, std::string(app::kWindowLabel));
  // Test scripts come after the bridge's own, so their errors are relayed too.
  addUserScript(content_.get(), page::kFirstFrame);
  g_signal_connect(content_.get(), (std::string("script-message-received::") + kReadyHandler).c_str(),
                   G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult*, gpointer self) {
                     static_cast<HostWindow*>(self)->show("page ready");
                   }),
                   this);
  webkit_user_content_manager_register_script_message_handler(content_.get(), kReadyHandler);
  if (options_.initScript) addUserScript(content_.get(), *options_.initScript);
  if (options_.extraScript) addUserScript(content_.get(), *options_.extraScript, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END);

  // Hardware acceleration off: nothing visible is lost for this UI, and it
  // saves a good share of the memory.
  g_autoptr(WebKitSettings) settings = webkit_settings_new_with_settings(
      "hardware-acceleration-policy", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, "enable-webgl", FALSE,
      "enable-page-cache", FALSE, "enable-developer-extras", FALSE, "javascript-can-open-windows-automatically",
      FALSE, nullptr);

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(), "user-content-manager",
                                       content_.get(), "settings", settings, "is-controlled-by-automation",
                                       options_.automation, nullptr));
  GdkRGBA background{};
  gdk_rgba_parse(&background, kFirstFrameBackground);
  webkit_web_view_set_background_color(view_, &background);
  if (options_.automation) allowAutomation(context_.get(), view_);
  bridge_->attach(view_);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(&HostWindow::onDecidePolicy), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(&HostWindow::onLoadChanged), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(&HostWindow::onLoadFailed), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(&HostWindow::onWebProcessTerminated), this);
  g_signal_connect(view_, "context-menu", G_CALLBACK(&HostWindow::onContextMenu), nullptr);
  // Start loading before the window exists: the web process starts sooner.
  webkit_web_view_load_uri(view_, std::string(app::kStartUrl).c_str());
  mark("load started");
}

void HostWindow::buildWindow() {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(window_);
  gtk_window_set_title(window, std::string(app::kWindowTitle).c_str());
  gtk_window_set_default_size(window, app::kWindowWidth, app::kWindowHeight);
  GdkGeometry geometry{};
  geometry.min_width = app::kMinWidth;
  geometry.min_height = app::kMinHeight;
  gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  g_autoptr(GdkPixbuf) icon =
      gdk_pixbuf_new_from_data(kWindowIconRgba, GDK_COLORSPACE_RGB, TRUE, 8, kWindowIconSize, kWindowIconSize,
                               kWindowIconSize * 4, nullptr, nullptr);
  gtk_window_set_icon(window, icon);
  GObjectPtr<GtkCssProvider> css(gtk_css_provider_new());
  const std::string rule = std::string("window { background-color: ") + kFirstFrameBackground + "; }";
  gtk_css_provider_load_from_data(css.get(), rule.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window_), GTK_STYLE_PROVIDER(css.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));

  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     auto* host = static_cast<HostWindow*>(self);
                     host->window_ = nullptr;
                     host->view_ = nullptr;
                     host->bridge_->attach(nullptr);
                     if (gtk_main_level() > 0) gtk_main_quit();
                   }),
                   this);
  g_signal_connect(window_, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                     static_cast<HostWindow*>(self)->mark("window mapped");
                     return FALSE;
                   }),
                   this);
  // After the window's own handler, which has drawn the web view into it;
  // once only, so later frames pay nothing for the mark.
  firstDraw_ = g_signal_connect_after(window_, "draw",
                                      G_CALLBACK(+[](GtkWidget* widget, cairo_t*, gpointer self) -> gboolean {
                                        auto* host = static_cast<HostWindow*>(self);
                                        host->mark("first frame drawn");
                                        g_signal_handler_disconnect(widget, host->firstDraw_);
                                        return FALSE;
                                      }),
                                      this);

  // A second start asks this copy to show its window.
  handOver_ = std::make_unique<HandOverWatch>(
      lock_,
      [this] {
        if (window_ == nullptr) return;
        show("second start");
        gtk_window_present(GTK_WINDOW(window_));
      },
      HandOverWatch::Limits{});
  // Ending by signal closes the window properly, so storage is flushed.
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    sources_.emplace_back(g_unix_signal_add(
        signal,
        +[](gpointer self) -> gboolean {
          static_cast<HostWindow*>(self)->quit(0);
          return G_SOURCE_CONTINUE;
        },
        this));
  }

  // The memory benchmark tells memory the page keeps from garbage not yet
  // collected: on its signal the probe in the web process collects, and its
  // answer is reported.
  if (options_.testExtensions) {
    sources_.emplace_back(g_unix_signal_add(
        SIGUSR1,
        +[](gpointer self) -> gboolean {
          auto* host = static_cast<HostWindow*>(self);
          if (host->view_ == nullptr) return G_SOURCE_CONTINUE;
          webkit_web_view_send_message_to_page(
              host->view_, webkit_user_message_new("yazvil-test-gc", nullptr), nullptr,
              +[](GObject* view, GAsyncResult* result, gpointer) {
                GObjectPtr<WebKitUserMessage> reply(
                    webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(view), result, nullptr));
                std::fprintf(stderr, "yazvil: the page's garbage %s\n", reply ? "collected" : "not collected");
              },
              nullptr);
          return G_SOURCE_CONTINUE;
        },
        this));
  }

  // Realized but not shown: the web view gets the window's size, so the page
  // lays out at it while it loads; the window shows once the page is ready
  // (show()), and its first frame is the page's own.
  gtk_widget_show(GTK_WIDGET(view_));
  gtk_widget_realize(window_);
  gtk_widget_grab_focus(GTK_WIDGET(view_));
  showAnyway_ = SourceId(g_timeout_add(
      kShowAnywayMs,
      +[](gpointer self) -> gboolean {
        static_cast<HostWindow*>(self)->show("no word from the page");
        return G_SOURCE_REMOVE;
      },
      this));
}

void HostWindow::show(const char* why) {
  if (shown_ || window_ == nullptr) return;
  shown_ = true;
  showAnyway_ = SourceId();
  if (options_.timing) std::fprintf(stderr, "yazvil: showing the window: %s\n", why);
  gtk_widget_show(window_);
  gtk_window_present(GTK_WINDOW(window_));
  mark("window shown");
}

int HostWindow::run() {
  gtk_main();
  return exitCode_;
}

void HostWindow::quit(int code) {
  if (quitting_) return;
  quitting_ = true;
  exitCode_ = code;
  // Leave the signal handler that asked first; then tear the window down.
  g_idle_add(
      +[](gpointer self) -> gboolean {
        auto* host = static_cast<HostWindow*>(self);
        // A message over a file dialog (say, "no such file") runs a loop of
        // its own, which ending the window would not end.
        host->fileDialogs_.close();
        if (host->window_ != nullptr) gtk_widget_destroy(host->window_);
        else gtk_main_quit();
        return G_SOURCE_REMOVE;
      },
      this);
}

gboolean HostWindow::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                    gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // One window only; links meant for a new one go to the system browser.
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (uri != nullptr && isPrivateOrigin(uri)) return FALSE;
  // The window never leaves the application's origin, not even for a click
  // on a link (the link-interception script hands those to the open-URL
  // service), and frames of other origins are refused too.
  std::fprintf(stderr, "yazvil: refused to load %s\n", uri != nullptr ? uri : "(no address)");
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void HostWindow::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  auto* host = static_cast<HostWindow*>(self);
  if (event == WEBKIT_LOAD_COMMITTED) {
    host->bridge_->documentCommitted();
    host->mark("load committed");
  } else if (event == WEBKIT_LOAD_FINISHED) {
    host->loadedOnce_ = true;
    host->mark("load finished");
  }
}

gboolean HostWindow::onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self) {
  if (!g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) &&
      !g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
    std::fprintf(stderr, "yazvil: cannot load %s: %s\n", uri, error->message);
    // WebKit's error page is all there will be: better than no window.
    static_cast<HostWindow*>(self)->show("load failed");
  }
  return FALSE;
}

gboolean HostWindow::onContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult* hit,
                                   gpointer) {
  // A desktop program has no browser menu (its Reload would drop the run in
  // progress); text fields keep their editing menu.
  return webkit_hit_test_result_context_is_editable(hit) ? FALSE : TRUE;
}

void HostWindow::onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                        gpointer self) {
  auto* host = static_cast<HostWindow*>(self);
  const char* why = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "ran out of memory" : "crashed";
  if (!host->loadedOnce_) {
    std::fprintf(stderr, "yazvil: the web view %s while starting\n", why);
    host->quit(1);
    return;
  }
  std::fprintf(stderr, "yazvil: the web view %s; reloading\n", why);
  webkit_web_view_reload(view);
}

void HostWindow::serveAsset(WebKitURISchemeRequest* request, gpointer self) {
  const auto* host = static_cast<const HostWindow*>(self);
  const auto url = parseUrl(webkit_uri_scheme_request_get_uri(request));
  if (!url || url->authority != app::kOriginHost) {
    g_autoptr(GError) error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such origin");
    webkit_uri_scheme_request_finish_error(request, error);
    return;
  }
  std::optional<ServedAsset> asset;
  const gchar* path = webkit_uri_scheme_request_get_path(request);
  if (host->options_.timing) host->mark((std::string("request ") + (path != nullptr ? path : "/")).c_str());
  try {
    asset = bundledAssets().serve(path != nullptr ? path : "/");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "yazvil: %s\n", e.what());
  }
  if (!asset) {
    g_autoptr(GError) error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not in the bundle");
    webkit_uri_scheme_request_finish_error(request, error);
    return;
  }
  // The stream reads the decompressed bytes in place; GLib frees them.
  auto bytes = std::make_unique<std::string>(std::move(asset->bytes));
  g_autoptr(GBytes) data = g_bytes_new_with_free_func(
      bytes->data(), bytes->size(), +[](gpointer owned) { std::unique_ptr<std::string>(static_cast<std::string*>(owned)); },
      bytes.get());
  bytes.release();
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(data);
  g_autoptr(WebKitURISchemeResponse) response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(data)));
  const std::string type(asset->mediaType);
  const std::string essence = type.substr(0, type.find(';'));
  webkit_uri_scheme_response_set_content_type(response, essence.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", type.c_str());
  for (const auto& [name, value] : kBundleResponseHeaders) {
    soup_message_headers_replace(headers, std::string(name).c_str(), std::string(value).c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  host->mark("served");
}

}  // namespace yazvil::gtk
