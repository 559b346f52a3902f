// What fills the window: the web view's runtime showing the compiled-in
// UI from the private origin, with the bridge to the services. Only the
// form without the runtime's SDK exists yet (webview_absent.cpp).
#pragma once

#include <memory>

#include "app.h"
#include "host_window.h"

namespace yazvil::win {

class WebViewContent final : public WindowContent {
 public:
  WebViewContent();
  ~WebViewContent() override;
  void attach(HWND window) override;
  void resize(const RECT& client) override;
  // The window and the platform exist: make the web view, load the start
  // address, and show the window once the page is there.
  void start(Started started);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace yazvil::win
