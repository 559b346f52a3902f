// The window layer's test program: yazvil.exe with an empty window in place
// of the web view, which Wine does not have. It reports what the tests look
// at on standard error and does the one thing YAZVIL_TEST_ACTION asks:
//   relaunch          the platform's relaunch
//   setup:<path>      start the setup program at <path>, as an update does,
//                     with the running arguments YAZVIL_TEST_RUNNING_ARGS
//                     (a JSON array, the program's name first) and /R
//   kind              print the install kind
//   open:<address>    the platform's openUri
#include <windows.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app.h"
#include "yazvil/platform_paths.h"
#include "yazvil/win_text.h"

namespace {

struct EmptyContent final : yazvil::win::WindowContent {
  void attach(HWND) override {}
  void resize(const RECT&) override {}
};

void report(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

std::optional<std::string> takeEnv(const wchar_t* name) {
  wchar_t value[4096];
  const DWORD length = GetEnvironmentVariableW(name, value, 4096);
  if (length == 0 || length >= 4096) return std::nullopt;
  SetEnvironmentVariableW(name, nullptr);  // a relaunched copy must not do it again
  return yazvil::narrow(std::wstring(value, length));
}

}  // namespace

int main() {
  const auto args = yazvil::win::processArguments();
  const bool relaunched = GetEnvironmentVariableW(yazvil::win::kRelaunchEnv, nullptr, 0) > 0;
  const auto action = takeEnv(L"YAZVIL_TEST_ACTION").value_or("");
  const auto runningArgs = takeEnv(L"YAZVIL_TEST_RUNNING_ARGS");
  report("shell: started pid=" + std::to_string(GetCurrentProcessId()) + " relaunched=" + (relaunched ? "1" : "0"));
  EmptyContent content;
  const int code = yazvil::win::runApp(args, content, [&](yazvil::win::Started started) {
    auto& window = started.window;
    window.onHandOver = [](const std::vector<std::string>& handed) {
      report("shell: handed over " + nlohmann::json(handed).dump());
    };
    window.show();
    RECT client{};
    GetClientRect(window.handle(), &client);
    wchar_t title[256];
    GetWindowTextW(window.handle(), title, 256);
    report("shell: window " + std::to_string(client.right) + "x" + std::to_string(client.bottom) + " " +
           yazvil::narrow(title));
    MINMAXINFO limits{};
    SendMessageW(window.handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectExForDpi(&frame, static_cast<DWORD>(GetWindowLongW(window.handle(), GWL_STYLE)), FALSE, 0,
                             GetDpiForWindow(window.handle()));
    report("shell: minimum " + std::to_string(limits.ptMinTrackSize.x - (frame.right - frame.left)) + "x" +
           std::to_string(limits.ptMinTrackSize.y - (frame.bottom - frame.top)));

    auto& platform = started.platform;
    if (action == "relaunch") {
      const auto error = platform.relaunch();
      report("shell: relaunch " + error.value_or("started"));
    } else if (action == "kind") {
      report("shell: kind " + std::string(yazvil::installKindName(platform.installKind())));
    } else if (action.starts_with("open:")) {
      const auto error = platform.openUri(action.substr(5));
      report("shell: open " + error.value_or("done"));
    } else if (action.starts_with("setup:")) {
      std::vector<std::string> running = args;
      if (runningArgs) running = nlohmann::json::parse(*runningArgs).get<std::vector<std::string>>();
      yazvil::win::WinPlatform updating(running, [&window](int c) { window.quit(c); });
      const auto error = updating.startSetup(yazvil::pathFromUtf8(action.substr(6)), true);
      report("shell: setup " + error.value_or("started"));
    }
    report("shell: ready");
  });
  report("shell: exit " + std::to_string(code));
  return code;
}
