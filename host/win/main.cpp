// Yazvil on Windows: one window filled by the web view's runtime, which
// must be installed; without it the learner is told so and the program ends.
#include <windows.h>

#include "app.h"
#include "runtime_check.h"
#include "webview_content.h"
#include "yazvil/command_line.h"

int main() {
  const auto args = yazvil::win::processArguments();
  // --help, --version and a misuse answer without the runtime.
  if (yazvil::parseCommandLine(args).action == yazvil::CommandLine::Action::Run &&
      !yazvil::win::installedRuntimeVersion()) {
    yazvil::win::showFatal(yazvil::win::missingRuntimeMessage(GetUserDefaultUILanguage()));
    return 1;
  }
  yazvil::win::WebViewContent content;
  return yazvil::win::runApp(args, content, [&content](yazvil::win::Started started) { content.start(started); });
}
