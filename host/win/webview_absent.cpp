// A build without the web view's SDK (YAZVIL_WEBVIEW2 off): everything but
// the page. Such a program says so and ends; it is for the tests of the
// layer under it, never a release.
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
