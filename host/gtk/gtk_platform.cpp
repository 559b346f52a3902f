// Opening addresses and starting processes through GIO and GLib, never a
// shell: the address and the arguments travel as argument vectors.
#include "gtk_platform.h"

#include <gio/gio.h>

#include "yazvil/platform_paths.h"

namespace yazvil::gtk {

std::optional<std::string> GtkPlatform::openUri(const std::string& uri) {
  g_autoptr(GAppLaunchContext) context = g_app_launch_context_new();
  for (const auto& name : ownEnvironment_) g_app_launch_context_unsetenv(context, name.c_str());
  g_autoptr(GError) error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), context, &error)) {
    return error ? std::string(error->message) : std::string("no handler");
  }
  return std::nullopt;
}

InstallKind GtkPlatform::installKind() { return installKindOf(runningExecutable(), uninstallerName()); }

std::optional<std::string> GtkPlatform::relaunch() {
  const auto executable = runningExecutable();
  if (!executable) return "the running executable cannot be found";
  const auto args = relaunchArguments(*executable, args_);
  std::vector<gchar*> argv;
  for (const auto& arg : args) argv.push_back(const_cast<gchar*>(arg.c_str()));
  argv.push_back(nullptr);
  // The new copy decides its own environment as this one did.
  g_auto(GStrv) env = g_get_environ();
  for (const auto& name : ownEnvironment_) env = g_environ_unsetenv(env, name.c_str());
  env = g_environ_setenv(env, kRelaunchEnv, "1", TRUE);
  g_autoptr(GError) error = nullptr;
  if (!g_spawn_async(nullptr, argv.data(), env, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error)) {
    return error ? std::string(error->message) : std::string("spawn failed");
  }
  quit_(0);
  return std::nullopt;
}

}  // namespace yazvil::gtk
