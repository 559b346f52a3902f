// The portable test and the relaunch arguments, on any system.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "temp_dir.h"
#include "yazvil/platform_paths.h"

namespace fs = std::filesystem;

TEST(IsPortable, UninstallerBesideTheExecutableMeansInstalled) {
  // Windows's marker, and the one the Linux installer leaves.
  for (const std::string marker : {"uninstall.exe", "uninstall"}) {
    SCOPED_TRACE(marker);
    TempDir dir;
    const auto exe = dir.path / "yazvil.exe";
    std::ofstream(exe) << "x";
    EXPECT_TRUE(yazvil::isPortableExecutable(exe, marker));  // bare copy

    std::ofstream(dir.path / marker) << "x";
    EXPECT_FALSE(yazvil::isPortableExecutable(exe, marker));  // file
    fs::remove(dir.path / marker);
    EXPECT_TRUE(yazvil::isPortableExecutable(exe, marker));  // deleted again

    fs::create_directory(dir.path / marker);
    EXPECT_FALSE(yazvil::isPortableExecutable(exe, marker));  // folder
    fs::remove(dir.path / marker);

    // Links need a privilege on Windows (and MinGW's library makes none), so
    // that case is seen where they can be made.
    std::error_code linkError;
    fs::create_symlink(dir.path / "gone", dir.path / marker, linkError);
    if (!linkError) {
      EXPECT_TRUE(yazvil::isPortableExecutable(exe, marker));  // links are followed; a dangling one is no marker
    }
  }
}

TEST(IsPortable, UnknownExecutableOrNoParentCountsAsInstalled) {
  EXPECT_FALSE(yazvil::isPortableExecutable(std::nullopt, "uninstall.exe"));
  EXPECT_FALSE(yazvil::isPortableExecutable(fs::path("yazvil.exe"), "uninstall.exe"));
  EXPECT_FALSE(yazvil::isPortableExecutable(fs::path(""), "uninstall.exe"));
}

TEST(Relaunch, SameArgumentsAfterTheExecutable) {
  const std::vector<std::string> running{"./yz", "--flag", "two words", ""};
  EXPECT_EQ(yazvil::relaunchArguments("/opt/yazvil/yazvil", running),
            (std::vector<std::string>{"/opt/yazvil/yazvil", "--flag", "two words", ""}));
  EXPECT_EQ(yazvil::relaunchArguments("/opt/y", std::vector<std::string>{"y"}), (std::vector<std::string>{"/opt/y"}));
  EXPECT_EQ(yazvil::relaunchArguments("/opt/y", std::vector<std::string>{}), (std::vector<std::string>{"/opt/y"}));
}

TEST(Relaunch, WindowsCommandLineQuotesLikeTheCRuntimeSplits) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"C:\\Program Files\\Yazvil\\yazvil.exe"}, R"("C:\Program Files\Yazvil\yazvil.exe")"},
      {{"C:\\y.exe", "plain", "two words", ""}, R"("C:\y.exe" plain "two words" "")"},
      {{"C:\\y.exe", R"(say "hi")"}, R"("C:\y.exe" "say \"hi\"")"},
      {{"C:\\y.exe", R"(C:\dir\)"}, R"("C:\y.exe" C:\dir\)"},
      {{"C:\\y.exe", R"(C:\my dir\)"}, R"("C:\y.exe" "C:\my dir\\")"},
      {{"C:\\y.exe", R"(a\\"b)"}, R"("C:\y.exe" "a\\\\\"b")"},
      {{"C:\\y.exe", "tab\there"}, "\"C:\\y.exe\" \"tab\there\""},
  };
  for (const auto& [args, line] : cases) EXPECT_EQ(yazvil::windowsCommandLine(args), line);
}

// The three kinds as the folders around the executable show them: the
// installer's uninstaller beside it, the system's note under the prefix
// (/usr/bin/yazvil and /usr/share/yazvil/system-install), or neither.
TEST(InstallKind, ReadFromTheFilesAroundTheExecutable) {
  using Kind = yazvil::InstallKind;
  const struct {
    const char* name;
    bool uninstaller;
    const char* marker;  // under the prefix, or null
    bool markerIsFolder;
    Kind expected;
  } cases[] = {
      {"bare copy", false, nullptr, false, Kind::Portable},
      {"own installer", true, nullptr, false, Kind::Installer},
      {"package manager", false, "share/yazvil/system-install", false, Kind::System},
      {"installer wins over a stray note", true, "share/yazvil/system-install", false, Kind::Installer},
      {"a folder is no note", false, "share/yazvil/system-install", true, Kind::Portable},
      {"note beside the program is not under the prefix", false, "bin/system-install", false, Kind::Portable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fs::create_directories(dir.path / "bin");
    const auto exe = dir.path / "bin" / "yazvil";
    std::ofstream(exe) << "x";
    if (c.uninstaller) std::ofstream(dir.path / "bin" / "uninstall") << "x";
    if (c.marker != nullptr) {
      const auto marker = dir.path / c.marker;
      fs::create_directories(marker.parent_path());
      if (c.markerIsFolder) {
        fs::create_directory(marker);
      } else {
        std::ofstream(marker) << "x";
      }
    }
    EXPECT_EQ(yazvil::installKindOf(exe, "uninstall"), c.expected);
  }
  EXPECT_EQ(yazvil::installKindOf(std::nullopt, "uninstall"), Kind::Installer);
  EXPECT_EQ(yazvil::installKindName(Kind::System), "system");
}
