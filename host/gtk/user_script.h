// Adds a script to every top-level document the web view loads.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

namespace yazvil::gtk {

inline void addUserScript(WebKitUserContentManager* content, std::string_view source,
                          WebKitUserScriptInjectionTime when = WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START) {
  // WebKit wants a terminated string; the embedded scripts are views.
  const std::string text(source);
  g_autoptr(WebKitUserScript) script =
      webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, when, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
}

}  // namespace yazvil::gtk
