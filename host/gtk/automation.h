// Lets WebKit's own WebDriver server (WebKitWebDriver) drive the window, for
// the UI tests in the engine learners use. Allowed only when the driver
// started the process: a normal start never accepts automation.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

namespace yazvil::gtk {

// The flag the tests pass through the driver's browser arguments.
inline constexpr const char* kAutomationFlag = "--automation";

// True when the process got the flag and runs under the driver, which sets
// WEBKIT_INSPECTOR_SERVER for the browsers it starts. Says so on stderr when
// the flag came without the driver.
bool automationRequested(const std::vector<std::string>& args);

// Allows automation on the context and answers every session's request for a
// browsing context with the one window's view, which must have been created
// with is-controlled-by-automation.
void allowAutomation(WebKitWebContext* context, WebKitWebView* view);

}  // namespace yazvil::gtk
