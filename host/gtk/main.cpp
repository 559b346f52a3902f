// Yazvil's desktop host: one window with a web view showing the compiled UI.
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <variant>

#include "automation.h"
#include "gtk_platform.h"
#include "host_window.h"
#include "yazvil/app_info.h"
#include "yazvil/command_line.h"
#include "yazvil/instance.h"
#include "yazvil/platform_paths.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::optional<std::string> readScript(const char* path) {
  if (path == nullptr || *path == '\0') return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
  const gint64 startedAt = g_get_monotonic_time();
  const std::vector<std::string> args(argv, argv + argc);
  // Before the display, the profile and the running copy: a terminal asking
  // for help needs none of them.
  const auto line = yazvil::parseCommandLine(args);
  if (const auto answered = yazvil::answerCommandLine(line, stdout, stderr)) return *answered;
  // Set only by a relaunch for the process it starts; its children must not see it.
  const bool relaunched = g_getenv(yazvil::gtk::kRelaunchEnv) != nullptr;
  g_unsetenv(yazvil::gtk::kRelaunchEnv);

  const auto env = yazvil::processEnvironment();
  const auto profile = yazvil::profileDir(env);
  if (!profile) return yazvil::reportFailure(stderr, "neither XDG_DATA_HOME nor HOME is set; there is no place for the learner's data");
  std::error_code ec;
  fs::create_directories(*profile, ec);
  if (ec) return yazvil::reportFailure(stderr, "cannot create " + profile->string() + ": " + ec.message());
  ::chmod(profile->c_str(), 0700);

  auto acquired = yazvil::InstanceLock::acquire(*profile, relaunched ? 30s : 0ms);
  if (std::holds_alternative<yazvil::InstanceLock::HandedOver>(acquired)) return 0;
  if (const auto* failure = std::get_if<yazvil::InstanceLock::Failure>(&acquired)) return yazvil::reportFailure(stderr, failure->message);
  if (const auto& lock = std::get<yazvil::InstanceLock>(acquired); lock.listenFd() < 0) {
    std::fprintf(stderr, "yazvil: a second start will not reach this copy: %s\n", lock.listenError().c_str());
  }

  // The page is drawn without acceleration (the web view's policy), yet with
  // compositing allowed the engine readies the GL display for it while the
  // web context is made, before any web process starts: on software GL that
  // is ~150 ms of every start spent ahead of the page. Without it the engine
  // starts its processes first and that work overlaps them. Set before GTK
  // starts its threads; a value the learner set is kept, and ours is not
  // handed to the learner's browser.
  std::vector<std::string> ownEnvironment;
  if (g_getenv("WEBKIT_DISABLE_COMPOSITING_MODE") == nullptr) {
    g_setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", TRUE);
    ownEnvironment.emplace_back("WEBKIT_DISABLE_COMPOSITING_MODE");
  }

  g_set_prgname(std::string(yazvil::app::kAppId).c_str());
  g_set_application_name(std::string(yazvil::app::kProductName).c_str());
  if (!gtk_init_check(&argc, &argv)) {
    return yazvil::reportFailure(stderr, "cannot open the display (is DISPLAY or WAYLAND_DISPLAY set?)");
  }
  // The window's class is the desktop entry's StartupWMClass, so docks group
  // the window with its launcher. Set after GTK's start, which otherwise
  // makes it the program name with a capital first letter.
  gdk_set_program_class(std::string(yazvil::app::kAppId).c_str());

  if (g_getenv("YAZVIL_TIMING") != nullptr) {
    std::fprintf(stderr, "yazvil: timing display opened %.1f ms\n",
                 static_cast<double>(g_get_monotonic_time() - startedAt) / 1000.0);
  }

  yazvil::gtk::HostOptions options;
  options.profile = *profile;
  options.cache = yazvil::cacheDir(env).value_or(*profile / "cache");
  options.args = args;
  options.extraScript = readScript(g_getenv("YAZVIL_TEST_SCRIPT"));
  options.initScript = readScript(g_getenv("YAZVIL_TEST_INIT_SCRIPT"));
  options.timing = g_getenv("YAZVIL_TIMING") != nullptr;
  if (const char* dir = g_getenv("YAZVIL_TEST_WEB_EXTENSIONS"); dir != nullptr && *dir != '\0') options.testExtensions = dir;
  options.automation = yazvil::gtk::automationRequested(args);
  options.startedAt = startedAt;
  options.ownEnvironment = std::move(ownEnvironment);
  try {
    yazvil::gtk::HostWindow host(std::move(options), std::move(std::get<yazvil::InstanceLock>(acquired)));
    return host.run();
  } catch (const std::exception& e) {
    return yazvil::reportFailure(stderr, std::string("cannot start: ") + e.what());
  }
}
