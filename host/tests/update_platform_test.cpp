// The update service's platform rules: first bytes, platform keys, names,
// and the installers' command lines on Windows and Linux.
#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "yazvil/update_platform.h"

using yazvil::PackageFormat;

namespace {

// Takes ints so that character literals and values above 0x7F can stand in one list without a
// narrowing error.
std::vector<std::uint8_t> bytes(std::initializer_list<int> values) {
  std::vector<std::uint8_t> out;
  for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

}  // namespace

TEST(UpdatePlatform, PackagesAreRecognisedByTheirFirstBytes) {
  // The compound file signature counts only with its eight bytes complete, so seven of them are
  // Unknown, as is a ZIP signature cut to three. PK 1 2 marks a record inside an archive, not the
  // start of one.
  const std::pair<std::vector<std::uint8_t>, PackageFormat> cases[] = {
      {bytes({'P', 'K', 3, 4, 20, 0}), PackageFormat::Zip},
      {bytes({'P', 'K', 5, 6}), PackageFormat::Zip},  // an empty archive
      {bytes({'P', 'K', 7, 8}), PackageFormat::Zip},  // spanned
      {bytes({'P', 'K', 1, 2}), PackageFormat::Unknown},
      {bytes({'P', 'K', 3}), PackageFormat::Unknown},
      {bytes({'M', 'Z', 0x90, 0}), PackageFormat::WindowsExecutable},
      {bytes({0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 0}), PackageFormat::Msi},
      {bytes({0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A}), PackageFormat::Unknown},
      {bytes({0x7F, 'E', 'L', 'F', 2, 1}), PackageFormat::Elf},
      {bytes({'#', '!', '/', 'b'}), PackageFormat::Unknown},  // a script only counts inside an archive
      {bytes({'h', 'e', 'l', 'l', 'o'}), PackageFormat::Unknown},
      {bytes({}), PackageFormat::Unknown},
  };
  for (const auto& [data, format] : cases) EXPECT_EQ(yazvil::recognisePackage(data), format) << data.size();
  // A wider rule than recognisePackage: #! is accepted here although the table above calls it
  // Unknown. A lone # is too short to decide and is refused.
  EXPECT_TRUE(yazvil::isLinuxProgram(bytes({'#', '!', '/', 'b'})));
  EXPECT_TRUE(yazvil::isLinuxProgram(bytes({0x7F, 'E', 'L', 'F'})));
  EXPECT_FALSE(yazvil::isLinuxProgram(bytes({'M', 'Z'})));
  EXPECT_FALSE(yazvil::isLinuxProgram(bytes({'#'})));
}

TEST(UpdatePlatform, KeysFormatsAndInstallerNamesPerPlatform) {
  EXPECT_EQ(yazvil::platformKeys(yazvil::kWindowsTarget),
            (std::vector<std::string>{"windows-x86_64-nsis", "windows-x86_64"}));
  EXPECT_EQ(yazvil::platformKeys(yazvil::kLinuxTarget), (std::vector<std::string>{"linux-x86_64-run", "linux-x86_64"}));
  // Gathers the formats a target accepts out of the five listed, so comparing whole sets catches a
  // format wrongly accepted as well as one missing.
  const auto installs = [](const yazvil::UpdateTarget& target) {
    std::set<PackageFormat> out;
    for (auto f : {PackageFormat::Unknown, PackageFormat::Zip, PackageFormat::WindowsExecutable, PackageFormat::Msi,
                   PackageFormat::Elf}) {
      if (yazvil::installsFormat(target, f)) out.insert(f);
    }
    return out;
  };
  EXPECT_EQ(installs(yazvil::kWindowsTarget),
            (std::set{PackageFormat::Zip, PackageFormat::WindowsExecutable, PackageFormat::Msi}));
  EXPECT_EQ(installs(yazvil::kLinuxTarget), (std::set{PackageFormat::Zip, PackageFormat::Elf}));
  // The ending decides, in any letter case, and the two platforms' endings exclude each other:
  // setup.exe is an installer on Windows and not on Linux.
  for (const char* name : {"setup.exe", "Yazvil.MSI", "a.Exe"}) {
    EXPECT_TRUE(yazvil::isInstallerName(yazvil::kWindowsTarget, name)) << name;
    EXPECT_FALSE(yazvil::isInstallerName(yazvil::kLinuxTarget, name)) << name;
  }
  for (const char* name : {"install.run", "Yazvil-1.2.0-installer.RUN"}) {
    EXPECT_TRUE(yazvil::isInstallerName(yazvil::kLinuxTarget, name)) << name;
  }
  // The ending needs its dot and must come last, so a file called just run or exe does not count,
  // nor does install.run.txt.
  for (const char* name : {"yazvil", "run", "install.run.txt", "exe"}) {
    EXPECT_FALSE(yazvil::isInstallerName(yazvil::kLinuxTarget, name)) << name;
    EXPECT_FALSE(yazvil::isInstallerName(yazvil::kWindowsTarget, name)) << name;
  }
  EXPECT_EQ(yazvil::updaterFolderName("Yazvil", "1.2.0", "aB3dE9"), "Yazvil-1.2.0-updater-aB3dE9");
  EXPECT_EQ(yazvil::packageFileName(yazvil::kWindowsTarget, PackageFormat::WindowsExecutable, "Yazvil", "1.2.0"),
            "Yazvil-1.2.0-installer.exe");
  EXPECT_EQ(yazvil::packageFileName(yazvil::kWindowsTarget, PackageFormat::Msi, "Yazvil", "1.2.0"),
            "Yazvil-1.2.0-installer.msi");
  EXPECT_EQ(yazvil::packageFileName(yazvil::kLinuxTarget, PackageFormat::Elf, "Yazvil", "1.2.0"),
            "Yazvil-1.2.0-installer.run");
}

TEST(UpdatePlatform, TheVersionASignatureWasMadeFor) {
  const auto onLinux = yazvil::kLinuxTarget, onWindows = yazvil::kWindowsTarget;
  struct Case {
    const char* comment;
    yazvil::UpdateTarget target;
    std::optional<std::string> version;
  };
  // The version is what remains between the product and the platform ending. From
  // Yazvil-2.0.0-rc-1-linux-x86_64.run, taking off Yazvil- and -linux-x86_64.run leaves
  // 2.0.0-rc-1, so cutting at the first hyphen after the product would lose the pre-release. A
  // leading zero, as in 01.2.0, is not allowed by semantic versioning. With tabs in the comment,
  // the name comes from the one file: field, and two such fields are refused.
  const Case cases[] = {
      // What the release signs with: the file's name alone.
      {"Yazvil-1.2.0-linux-x86_64.zip", onLinux, "1.2.0"},
      {"Yazvil-1.2.0-linux-x86_64.run", onLinux, "1.2.0"},
      // What minisign writes without -t, legacy and pre-hashed.
      {"timestamp:1714566600\tfile:Yazvil-1.2.0-linux-x86_64.zip", onLinux, "1.2.0"},
      {"timestamp:1714566600\tfile:Yazvil-1.2.0-linux-x86_64.zip\thashed", onLinux, "1.2.0"},
      // Pre-releases (hyphens included) and build metadata stay part of the version.
      {"Yazvil-2.0.0-rc.1-linux-x86_64.zip", onLinux, "2.0.0-rc.1"},
      {"Yazvil-2.0.0-rc-1-linux-x86_64.run", onLinux, "2.0.0-rc-1"},
      {"Yazvil-1.2.0+build.7-linux-x86_64.zip", onLinux, "1.2.0+build.7"},
      {"Yazvil-1.2.0-windows-x86_64-setup.exe", onWindows, "1.2.0"},
      {"Yazvil-1.2.0-windows-x86_64.exe", onWindows, "1.2.0"},
      {"Yazvil-1.2.0-windows-x86_64.msi", onWindows, "1.2.0"},
      {"Yazvil-1.2.0-windows-x86_64.zip", onWindows, "1.2.0"},
      // Another platform's package, another product, another kind of file.
      {"Yazvil-1.2.0-windows-x86_64-setup.exe", onLinux, std::nullopt},
      {"Yazvil-1.2.0-linux-x86_64.run", onWindows, std::nullopt},
      {"Typer-1.2.0-linux-x86_64.zip", onLinux, std::nullopt},
      {"yazvil-1.2.0-linux-x86_64.zip", onLinux, std::nullopt},  // the bare program, never a package
      {"Yazvil-1.2.0-linux-x86_64.tar.gz", onLinux, std::nullopt},
      {"Yazvil-1.2.0-installer.run", onLinux, std::nullopt},
      // No version, or not a semantic one.
      {"Yazvil--linux-x86_64.zip", onLinux, std::nullopt},
      {"Yazvil-v1.2.0-linux-x86_64.zip", onLinux, std::nullopt},
      {"Yazvil-1.2-linux-x86_64.zip", onLinux, std::nullopt},
      {"Yazvil-01.2.0-linux-x86_64.zip", onLinux, std::nullopt},
      {"Yazvil-linux-x86_64.zip", onLinux, std::nullopt},
      // A name with more around it, two names, none.
      {"Yazvil-1.2.0-linux-x86_64.zip ", onLinux, std::nullopt},
      {"release Yazvil-1.2.0-linux-x86_64.zip", onLinux, std::nullopt},
      {"dist/Yazvil-1.2.0-linux-x86_64.zip", onLinux, std::nullopt},
      {"file:Yazvil-1.2.0-linux-x86_64.zip", onLinux, std::nullopt},  // without a tab it is the bare name
      {"timestamp:1\tfile:Yazvil-1.2.0-linux-x86_64.zip\tfile:Yazvil-9.9.9-linux-x86_64.zip", onLinux, std::nullopt},
      {"timestamp:1\tfile:\thashed", onLinux, std::nullopt},
      {"timestamp:1714566600\thashed", onLinux, std::nullopt},
      {"", onLinux, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.target.os) + ": " + c.comment);
    EXPECT_EQ(yazvil::signedPackageVersion(c.comment, "Yazvil", c.target), c.version);
  }
}

TEST(UpdatePlatform, InstallerArguments) {
  const std::vector<std::string> running{"--lang", "two words"}, none, extra{"/S"};
  // /ARGS ends the updater's own switches, so it stands even with nothing after it; the running
  // program's arguments follow, then the extras.
  EXPECT_EQ(yazvil::installerArguments(true, none, none), (std::vector<std::string>{"/P", "/UPDATE", "/R", "/ARGS"}));
  EXPECT_EQ(yazvil::installerArguments(true, running, extra),
            (std::vector<std::string>{"/P", "/UPDATE", "/R", "/ARGS", "--lang", "two words", "/S"}));
  // Without a restart there is no program to hand arguments to, so --lang and its value are
  // dropped together with /R and /ARGS.
  EXPECT_EQ(yazvil::installerArguments(false, running, none), (std::vector<std::string>{"/P", "/UPDATE"}));
}

TEST(UpdatePlatform, WindowsCommandLines) {
  const std::vector<std::string> none, running{"--lang", "two words", "say \"hi\""};
  const std::string installer = R"(C:\Users\A B\AppData\Local\Temp\Yazvil-1.2.0-updater-x\Yazvil-1.2.0-installer.exe)";
  EXPECT_EQ(yazvil::nsisCommandLine(installer, true, none, none), '"' + installer + R"(" /P /UPDATE /R /ARGS)");
  // Only arguments that need quotes get them: --lang stays bare, two words is wrapped, and the
  // quotes inside the last one are escaped with a backslash so that it arrives as one argument.
  EXPECT_EQ(yazvil::nsisCommandLine(installer, true, running, none),
            '"' + installer + R"(" /P /UPDATE /R /ARGS --lang "two words" "say \"hi\"")");
  EXPECT_EQ(yazvil::nsisCommandLine(installer, false, running, none), '"' + installer + R"(" /P /UPDATE)");

  const std::string msiexec = R"(C:\Windows\System32\msiexec.exe)", package = R"(C:\T\Yazvil-1.2.0-installer.msi)";
  // The path of msiexec is quoted even without a space, the package path only where it has one.
  // LAUNCHAPPARGS is written even when empty.
  EXPECT_EQ(yazvil::msiCommandLine(msiexec, package, none, none),
            R"("C:\Windows\System32\msiexec.exe" /i C:\T\Yazvil-1.2.0-installer.msi /passive /promptrestart )"
            R"(AUTOLAUNCHAPP=True LAUNCHAPPARGS="")");
  // Two layers of quoting meet here. The arguments are first joined as a command line, then each
  // quote in that text is doubled because it sits inside a quoted property value. The five quotes
  // at the end are the doubled escaped quote, the doubled closing quote of the argument, and the
  // single one closing the value. /qn goes before the properties.
  EXPECT_EQ(yazvil::msiCommandLine(msiexec, R"(C:\A B\p.msi)", running, std::vector<std::string>{"/qn"}),
            R"("C:\Windows\System32\msiexec.exe" /i "C:\A B\p.msi" /passive /promptrestart /qn AUTOLAUNCHAPP=True )"
            R"(LAUNCHAPPARGS="--lang ""two words"" ""say \""hi\""""")");
}

TEST(UpdatePlatform, MsiexecLookup) {
  // Pretends that exactly one file exists, so the lookup can be tested without Windows or its
  // disk.
  const auto only = [](std::string present) { return [present](const std::string& p) { return p == present; }; };
  const std::string system32 = R"(C:\Windows\System32\msiexec.exe)";
  EXPECT_EQ(yazvil::msiexecPath("C:\\Windows", only(system32)), system32);
  EXPECT_EQ(yazvil::msiexecPath("C:\\Windows\\", only(system32)), system32);
  // The folder given is respected: with msiexec.exe absent from D:\WinNT the answer is the bare
  // name, not the copy that exists under C:\Windows. A missing or empty folder gives the same.
  EXPECT_EQ(yazvil::msiexecPath("D:\\WinNT", only(system32)), "msiexec.exe");
  EXPECT_EQ(yazvil::msiexecPath(std::nullopt, only(system32)), "msiexec.exe");
  EXPECT_EQ(yazvil::msiexecPath("", only(system32)), "msiexec.exe");
}
