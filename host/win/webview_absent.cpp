// The program without the web view's SDK: everything but the page. Where
// the runtime is installed it says it cannot show the page and ends.
#include "runtime_check.h"
#include "webview_content.h"

namespace yazvil::win {

struct WebViewContent::State {};

WebViewContent::WebViewContent() = default;
WebViewContent::~WebViewContent() = default;
void WebViewContent::attach(HWND) {}
void WebViewContent::resize(const RECT&) {}

void WebViewContent::start(Started started) {
  showFatal({L"Yazvil", L"This build of Yazvil was made without its web view and cannot show its page.", false});
  started.window.quit(1);
}

}  // namespace yazvil::win
