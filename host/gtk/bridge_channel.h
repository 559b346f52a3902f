// The bridge on WebKit's side: injects the page scripts (the bridge, the
// console relay, and the scripts the services bring), takes each request
// from the message handler `yvHost` to the services with a responder that
// answers through the message's reply, and passes the console messages
// posted to `yvLog` through the console relay's rules to stderr.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "yazvil/console_relay.h"
#include "yazvil/services.h"

namespace yazvil::gtk {

class BridgeChannel {
 public:
  // `content` must outlive the channel.
  BridgeChannel(WebKitUserContentManager* content, Services& services, std::string window);
  ~BridgeChannel();
  BridgeChannel(const BridgeChannel&) = delete;
  BridgeChannel& operator=(const BridgeChannel&) = delete;

  // The web view whose documents send the requests; nullptr once it is gone.
  void attach(WebKitWebView* view) { view_ = view; }
  // A new document replaced the old one: events of the old one's requests
  // are dropped from now on.
  void documentCommitted() { ++*generation_; }

 private:
  static void onRequest(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer self);
  static void onConsole(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self);

  WebKitUserContentManager* content_;
  Services& services_;
  std::string window_;
  WebKitWebView* view_ = nullptr;
  ConsoleRelay console_;
  // Counts committed documents, so a request's events never reach a later one.
  std::shared_ptr<unsigned> generation_ = std::make_shared<unsigned>(0);
};

}  // namespace yazvil::gtk
