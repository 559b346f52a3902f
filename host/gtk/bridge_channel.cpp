// Requests from the page to the services and their answers back, and the
// console relay's messages, over WebKit's script message handlers.
#include "bridge_channel.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "gobject_ptr.h"
#include "user_script.h"
#include "yazvil/page_scripts.h"

namespace yazvil::gtk {
namespace {

// The message handlers that the page scripts post to.
constexpr const char* kRequestHandler = "yvHost";
// Doubles as the detail of the signal connected in the constructor; the page's scripts post to
// this same name, so both sides must change together.
constexpr const char* kConsoleHandler = "yvLog";

// Turns text into a string literal that can be pasted into a script. JSON passed in is quoted a
// second time, so {"a":1} becomes "{\"a\":1}" and the page receives a string to parse. Bytes that
// are not UTF-8 become replacement characters; the default handler would throw.
std::string quotedForScript(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Answers one bridge request through the script message's reply; events go
// to the document that sent the request, and only while it is still shown.
class ScriptReplyResponder final : public Responder {
 public:
  // Takes its own references, since the answer may come after the signal handler has returned. The
  // count is read through the member because the parameter has been moved from by then, so
  // generation_ must stay declared before sentFrom_.
  ScriptReplyResponder(WebKitScriptMessageReply* reply, JSCValue* value, WebKitWebView* view,
                       std::shared_ptr<const unsigned> generation)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)))),
        view_(WEBKIT_WEB_VIEW(g_object_ref(view))),
        generation_(std::move(generation)),
        sentFrom_(*generation_) {}

 protected:
  // Goes out whatever the document count is: the reply belongs to one message, unlike an event,
  // which runs in whatever document the view shows.
  void sendOutcome(const std::string& json) override {
    g_autoptr(JSCValue) value = jsc_value_new_string(context_.get(), json.c_str());
    webkit_script_message_reply_return_value(reply_.get(), value);
  }

  void sendEvent(const std::string& json) override {
    // A request sent at count 3 loses its events once documentCommitted() makes it 4, even if the
    // same address was loaded again.
    if (*generation_ != sentFrom_) return;
    // The guard makes this a no-op in a document without the bridge; the id lets the page find the
    // listener of this request.
    const std::string script = "window.__yvHostEvent && window.__yvHostEvent(" + std::to_string(requestId()) + ", " +
                               quotedForScript(json) + ")";
    webkit_web_view_evaluate_javascript(view_.get(), script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
  }

 private:
  ScriptReplyPtr reply_;
  GObjectPtr<JSCContext> context_;
  GObjectPtr<WebKitWebView> view_;
  std::shared_ptr<const unsigned> generation_;
  unsigned sentFrom_;
};

}  // namespace

BridgeChannel::BridgeChannel(WebKitUserContentManager* content, Services& services, std::string window)
    : content_(content), services_(services), window_(std::move(window)) {
  addUserScript(content, page::kBridge);
  addUserScript(content, page::kConsoleRelay);
  for (const auto script : services_.pageScripts()) addUserScript(content, script);
  // Connected before the handler is registered, so no message can arrive while nobody listens.
  g_signal_connect(content, (std::string("script-message-with-reply-received::") + kRequestHandler).c_str(),
                   G_CALLBACK(&BridgeChannel::onRequest), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kRequestHandler, nullptr);
  g_signal_connect(content, (std::string("script-message-received::") + kConsoleHandler).c_str(),
                   G_CALLBACK(&BridgeChannel::onConsole), this);
  webkit_user_content_manager_register_script_message_handler(content, kConsoleHandler);
}

// The handlers hold a bare pointer to this channel, so they must go before it does.
BridgeChannel::~BridgeChannel() { g_signal_handlers_disconnect_by_data(content_, this); }

void BridgeChannel::onRequest(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                              gpointer self) {
  auto* channel = static_cast<BridgeChannel*>(self);
  if (channel->view_ == nullptr) return;
  auto responder = std::make_shared<ScriptReplyResponder>(reply, value, channel->view_, channel->generation_);
  // Checked first because the conversion below would turn any value, even an object, into text.
  if (!jsc_value_is_string(value)) {
    responder->fail("a request must be JSON text");
    return;
  }
  g_autofree gchar* text = jsc_value_to_string(value);
  // The address comes from the view, not from the message, so the page's text cannot name another
  // one.
  const gchar* page = webkit_web_view_get_uri(channel->view_);
  channel->services_.handle(channel->window_, page != nullptr ? page : "", text != nullptr ? text : "", responder);
}

void BridgeChannel::onConsole(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
  auto* channel = static_cast<BridgeChannel*>(self);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (channel->view_ == nullptr || !jsc_value_is_string(value)) return;
  g_autofree gchar* text = jsc_value_to_string(value);
  const gchar* page = webkit_web_view_get_uri(channel->view_);
  const auto line = channel->console_.accept(page != nullptr ? page : "", text != nullptr ? text : "",
                                             ConsoleRelay::Clock::now());
  if (line) std::fputs(line->c_str(), stderr);
}

}  // namespace yazvil::gtk
