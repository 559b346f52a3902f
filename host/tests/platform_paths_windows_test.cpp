// Where the Windows build keeps the profile and how it finds itself.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>

#include "yazvil/platform_paths.h"
#include "yazvil/win_text.h"

namespace fs = std::filesystem;

namespace {

// Runs the path functions on an environment held in a map, then on the real process, and checks
// the text conversions they are compared through. The lookup owns its map and tells an unset name
// from an empty one, which the fallback cases need.
yazvil::EnvLookup fakeEnv(std::map<std::string, std::string> values) {
  return [values = std::move(values)](const char* name) -> std::optional<std::string> {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

}  // namespace

TEST(WindowsPaths, ProfileUnderLocalAppData) {
  const struct {
    const char* name;
    std::map<std::string, std::string> env;
    std::optional<std::string> profile;  // UTF-8
  } cases[] = {
      {"local app data", {{"LOCALAPPDATA", "C:\\Users\\Ayg\u00fcl\\AppData\\Local"}},
       "C:\\Users\\Ayg\u00fcl\\AppData\\Local\\com.inkvale.yazvil"},
      {"Uyghur user name", {{"LOCALAPPDATA", "C:\\Users\\\u0626\u0627\u064a\\AppData\\Local"}},
       "C:\\Users\\\u0626\u0627\u064a\\AppData\\Local\\com.inkvale.yazvil"},
      {"relative value falls back to the user profile",
       {{"LOCALAPPDATA", "AppData"}, {"USERPROFILE", "D:\\home\\ali"}},
       "D:\\home\\ali\\AppData\\Local\\com.inkvale.yazvil"},
      {"empty value falls back", {{"LOCALAPPDATA", ""}, {"USERPROFILE", "D:\\u"}},
       "D:\\u\\AppData\\Local\\com.inkvale.yazvil"},
      {"neither", {}, std::nullopt},
      {"relative user profile", {{"USERPROFILE", "u"}}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto profile = yazvil::profileDir(fakeEnv(c.env));
    // Stops the test on a mismatch, so c.profile surely has a value when it is dereferenced below.
    ASSERT_EQ(profile.has_value(), c.profile.has_value());
    if (profile) {
      // Compared as UTF-8 text, because building a path from a narrow string on Windows goes
      // through the active code page and could garble the non-ASCII names.
      EXPECT_EQ(yazvil::pathToUtf8(*profile), *c.profile);
    }
  }
}

TEST(WindowsPaths, CacheInsideTheProfile) {
  const auto env = fakeEnv({{"LOCALAPPDATA", "C:\\L"}});
  EXPECT_EQ(yazvil::cacheDir(env), fs::path("C:\\L\\com.inkvale.yazvil\\cache"));
}

TEST(WindowsPaths, UninstallerIsTheSetupsOwn) { EXPECT_EQ(yazvil::uninstallerName(), "uninstall.exe"); }

TEST(WindowsPaths, RunningExecutableIsThisTestProgram) {
  const auto exe = yazvil::runningExecutable();
  ASSERT_TRUE(exe);
  EXPECT_TRUE(exe->is_absolute());
  // Tied to the test program's file name; renaming the executable means changing this too.
  EXPECT_EQ(exe->filename(), fs::path("yazvil_tests.exe"));
  EXPECT_TRUE(fs::is_regular_file(*exe));
}

TEST(WindowsPaths, EnvironmentReadAsUtf8) {
  const std::wstring value = L"C:\\Users\\\u0626\u0627\u064a";
  ASSERT_TRUE(SetEnvironmentVariableW(L"YAZVIL_TEST_WIDE", value.c_str()));
  // The C runtime keeps its own copy of the environment beside the system's, so the value is set
  // in both and the check holds whichever one is read.
  _wputenv_s(L"YAZVIL_TEST_WIDE", value.c_str());
  EXPECT_EQ(yazvil::processEnvironment()("YAZVIL_TEST_WIDE"), yazvil::narrow(value));
  EXPECT_EQ(yazvil::processEnvironment()("YAZVIL_TEST_UNSET_NAME"), std::nullopt);
}

TEST(WindowsText, RoundTripsEveryPlane) {
  // The last sample lies outside the basic plane: four bytes in UTF-8 and a surrogate pair in
  // UTF-16.
  for (const std::string text : {"", "plain", "\u064a\u0627\u0632\u06cb\u0649\u0644", "g\u00fczel", "\U0001F600"}) {
    EXPECT_EQ(yazvil::narrow(yazvil::widen(text)), text);
  }
  // A round trip would also pass if both directions were wrong in matching ways, so one character
  // is pinned to its exact wide form.
  EXPECT_EQ(yazvil::widen("\u064a"), std::wstring(L"\u064a"));
}
