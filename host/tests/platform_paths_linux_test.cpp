// The Linux folders of the profile and the cache, and the running executable.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "yazvil/platform_paths.h"

namespace fs = std::filesystem;

namespace {

// Feeds the folder lookups a made-up environment, so the results don't depend on the machine or
// user running the tests. The map moves into the returned function, which then owns it. Only the
// last checks touch the real process.
yazvil::EnvLookup fakeEnv(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
    const auto it = vars.find(name);
    // An unset name gives nullopt, while one set to "" gives an empty string; the cases below use
    // both.
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

}  // namespace

TEST(ProfileDir, FollowsXdgDataHomeElseHome) {
  EXPECT_EQ(yazvil::profileDir(fakeEnv({{"XDG_DATA_HOME", "/data"}, {"HOME", "/home/l"}})),
            fs::path("/data/com.inkvale.yazvil"));
  EXPECT_EQ(yazvil::profileDir(fakeEnv({{"HOME", "/home/l"}})), fs::path("/home/l/.local/share/com.inkvale.yazvil"));
  // A relative or empty XDG_DATA_HOME is ignored, as the base directory rules say.
  EXPECT_EQ(yazvil::profileDir(fakeEnv({{"XDG_DATA_HOME", "rel"}, {"HOME", "/h"}})),
            fs::path("/h/.local/share/com.inkvale.yazvil"));
  EXPECT_EQ(yazvil::profileDir(fakeEnv({{"XDG_DATA_HOME", ""}, {"HOME", "/h"}})),
            fs::path("/h/.local/share/com.inkvale.yazvil"));
  EXPECT_EQ(yazvil::profileDir(fakeEnv({})), std::nullopt);
  EXPECT_EQ(yazvil::cacheDir(fakeEnv({{"HOME", "/h"}})), fs::path("/h/.cache/com.inkvale.yazvil"));
}

TEST(RunningExecutable, ReplacedFileKeepsItsPath) {
  // Linux adds " (deleted)" to the link text of a running program whose file was removed or
  // replaced; the suffix must go to get the usable path back.
  EXPECT_EQ(yazvil::executableFromLinkText("/opt/yazvil/yazvil (deleted)"), fs::path("/opt/yazvil/yazvil"));
  EXPECT_EQ(yazvil::executableFromLinkText("/opt/yazvil/yazvil"), fs::path("/opt/yazvil/yazvil"));
  const auto self = yazvil::runningExecutable();
  ASSERT_TRUE(self);
  EXPECT_TRUE(fs::exists(*self));
}
