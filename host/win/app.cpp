/*
 * Turns the arguments into an exit code, in steps where the later ones rely on the earlier: a
 * command line that needs no window is answered first, then the profile folder is created, then
 * the copy's claim on that folder is settled. Only the copy that wins the claim builds a window.
 * Later starts reach it through the pipe's thread, which posts their arguments to the window's
 * message loop.
 */
#include "app.h"

#include <windows.h>
#include <shellapi.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <variant>

#include "single_instance.h"
#include "yazvil/command_line.h"
#include "yazvil/platform_paths.h"
#include "yazvil/win_text.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace yazvil::win {

std::vector<std::string> processArguments() {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) args.push_back(narrow(wide[i]));
  // The array and its strings are one allocation, so one LocalFree after the copying frees both.
  LocalFree(wide);
  return args;
}

int runApp(const std::vector<std::string>& args, WindowContent& content, const std::function<void(Started)>& ready) {
  const auto line = parseCommandLine(args);
  if (const auto answered = answerCommandLine(line, stdout, stderr)) return *answered;
  // Set only by a relaunch for the process it starts; its children must not see it.
  const bool relaunched = GetEnvironmentVariableW(kRelaunchEnv, nullptr, 0) > 0;
  SetEnvironmentVariableW(kRelaunchEnv, nullptr);

  const auto profile = profileDir(processEnvironment());
  if (!profile) return reportFailure(stderr, "neither LOCALAPPDATA nor USERPROFILE is set; there is no place for the learner's data");
  std::error_code ec;
  // An existing folder is no error here. The overload with `ec` matters, as the try block starts
  // further down.
  fs::create_directories(*profile, ec);
  if (ec) return reportFailure(stderr, "cannot create " + pathToUtf8(*profile) + ": " + ec.message());

  // A relaunched process waits up to 30 s for its predecessor to let go; a plain start tries once
  // and then hands over.
  auto acquired = SingleInstance::acquire(*profile, args, relaunched ? 30s : 0ms);
  if (std::holds_alternative<SingleInstance::HandedOver>(acquired)) return 0;
  if (const auto* failure = std::get_if<SingleInstance::Failure>(&acquired)) return reportFailure(stderr, failure->message);
  auto& instance = std::get<SingleInstance>(acquired);

  // Has to precede the first window, whose DPI behaviour is fixed when it is created.
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  try {
    HostWindow window(content);
    WinPlatform platform(args, [&window](int code) { window.quit(code); });
    instance.listen([&window](std::vector<std::string> handed) {
      window.post([&window, handed = std::move(handed)] {
        window.raise();
        if (window.onHandOver) window.onHandOver(handed);
      });
    });
    // The pipe's thread posts to the window: it stops before the window goes.
    struct StopListening {
      // Declared last, so destroyed first, also when an exception unwinds the block.
      SingleInstance& instance;
      ~StopListening() { instance.stop(); }
    } stopListening{instance};
    if (ready) ready({window, platform});
    return window.run();
  } catch (const std::exception& e) {
    return reportFailure(stderr, std::string("cannot start: ") + e.what());
  }
}

}  // namespace yazvil::win
