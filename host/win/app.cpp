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
namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "yazvil: %s\n", message.c_str());
  return 1;
}

int answer(std::FILE* stream, const std::string& text, int status) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  if (std::fflush(stream) != 0 || !written) return 1;
  return status;
}

}  // namespace

std::vector<std::string> processArguments() {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) args.push_back(narrow(wide[i]));
  LocalFree(wide);
  return args;
}

int runApp(const std::vector<std::string>& args, WindowContent& content, const std::function<void(Started)>& ready) {
  const auto line = parseCommandLine(args);
  switch (line.action) {
    case CommandLine::Action::Help: return answer(stdout, helpText(), 0);
    case CommandLine::Action::Version: return answer(stdout, versionText(), 0);
    case CommandLine::Action::Misuse:
      std::fputs(misuseText(line).c_str(), stderr);
      return kExitMisuse;
    case CommandLine::Action::Run: break;
  }
  // Set only by a relaunch for the process it starts; its children must not see it.
  const bool relaunched = GetEnvironmentVariableW(kRelaunchEnv, nullptr, 0) > 0;
  SetEnvironmentVariableW(kRelaunchEnv, nullptr);

  const auto profile = profileDir(processEnvironment());
  if (!profile) return fail("neither LOCALAPPDATA nor USERPROFILE is set; there is no place for the learner's data");
  std::error_code ec;
  fs::create_directories(*profile, ec);
  if (ec) return fail("cannot create " + pathToUtf8(*profile) + ": " + ec.message());

  auto acquired = SingleInstance::acquire(*profile, args, relaunched ? 30s : 0ms);
  if (std::holds_alternative<SingleInstance::HandedOver>(acquired)) return 0;
  if (const auto* failure = std::get_if<SingleInstance::Failure>(&acquired)) return fail(failure->message);
  auto& instance = std::get<SingleInstance>(acquired);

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
      SingleInstance& instance;
      ~StopListening() { instance.stop(); }
    } stopListening{instance};
    if (ready) ready({window, platform});
    return window.run();
  } catch (const std::exception& e) {
    return fail(std::string("cannot start: ") + e.what());
  }
}

}  // namespace yazvil::win
