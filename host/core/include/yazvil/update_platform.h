// The update service's platform rules as plain functions, so the rules of
// every platform are tested on any system: what a downloaded package is by
// its first bytes, which manifest entries a platform reads, the names of the
// updater folder and the installer file, and the installer's command line.
//
//   Windows: keys windows-x86_64-nsis, then windows-x86_64; an NSIS setup
//            program (.exe), an MSI package run by msiexec, or a ZIP holding
//            either.
//   Linux:   keys linux-x86_64-run, then linux-x86_64; an installer program
//            (ELF), or a ZIP holding the installer (*.run, an ELF program or
//            a #! script) and what it installs.
// Both installers take the same arguments: /P /UPDATE [/R /ARGS args...].
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace yazvil {

enum class PackageFormat { Unknown, Zip, WindowsExecutable, Msi, Elf };

// By the first bytes: "PK" 03 04 / 05 06 / 07 08, "MZ", the compound-file
// signature D0 CF 11 E0 A1 B1 1A E1, or 7F "ELF".
PackageFormat recognisePackage(std::span<const std::uint8_t> bytes);

// True for the first bytes of a program a Linux installer may be: ELF or "#!".
bool isLinuxProgram(std::span<const std::uint8_t> bytes);

struct UpdateTarget {
  std::string_view os;             // "windows", "linux"
  std::string_view arch;           // "x86_64"
  std::string_view installerKind;  // "nsis", "run"
};

inline constexpr UpdateTarget kWindowsTarget{"windows", "x86_64", "nsis"};
inline constexpr UpdateTarget kLinuxTarget{"linux", "x86_64", "run"};

// The target of this build (update_platform-<system>.cpp).
const UpdateTarget& runningUpdateTarget();

// The manifest entries to look for, in order: os-arch-kind, then os-arch.
std::vector<std::string> platformKeys(const UpdateTarget& target);

// Whether `target` can install a package of this format.
bool installsFormat(const UpdateTarget& target, PackageFormat format);

// True when an unpacked file of this name is the installer: .exe or .msi on
// Windows, .run on Linux (letter case ignored).
bool isInstallerName(const UpdateTarget& target, std::string_view fileName);

// "Yazvil-1.2.0-updater-" + the six random characters.
std::string updaterFolderName(std::string_view product, std::string_view version, std::string_view random);
// "Yazvil-1.2.0-installer" + extension (".exe", ".msi", ".run").
std::string installerFileName(std::string_view product, std::string_view version, std::string_view extension);
// The name a bare package is written under on `target`.
std::string packageFileName(const UpdateTarget& target, PackageFormat format, std::string_view product,
                            std::string_view version);

// The package file a signature's trusted comment names: the whole comment
// when it is a bare name (the release signs with the file's name), or the
// one "file:" field of the comment minisign writes by default
// ("timestamp:<t>\tfile:<name>" and "\thashed" for the pre-hashed form).
std::optional<std::string> signedFileName(std::string_view trustedComment);
// The version in a package file name of `target`,
// <product>-<version>-<os>-<arch><ending> with the endings .zip and .run on
// Linux, .zip, -setup.exe, .exe and .msi on Windows; nullopt for any other
// name or a version that is not a semantic version. The ending is fixed and
// stripped from the end, so a pre-release with hyphens reads unambiguously.
std::optional<std::string> packageFileVersion(std::string_view fileName, std::string_view product,
                                              const UpdateTarget& target);
// Both: the version a signature was made for, or nullopt.
std::optional<std::string> signedPackageVersion(std::string_view trustedComment, std::string_view product,
                                                const UpdateTarget& target);

// The installer's arguments after its own path: /P /UPDATE, then with the
// restart request /R /ARGS and the running process's arguments, then the
// extra installer arguments.
std::vector<std::string> installerArguments(bool restart, std::span<const std::string> runningArgs,
                                            std::span<const std::string> extraArgs);

// Windows: the command line of an NSIS installer.
std::string nsisCommandLine(const std::string& installer, bool restart, std::span<const std::string> runningArgs,
                            std::span<const std::string> extraArgs);
// Windows: msiexec /i package /passive /promptrestart extra... AUTOLAUNCHAPP=True
// LAUNCHAPPARGS="running arguments".
std::string msiCommandLine(const std::string& msiexec, const std::string& package,
                           std::span<const std::string> runningArgs, std::span<const std::string> extraArgs);
// Windows: System32\msiexec.exe under the system root when it exists there,
// else the bare name for the system to find.
std::string msiexecPath(const std::optional<std::string>& systemRoot,
                        const std::function<bool(const std::string&)>& exists);

}  // namespace yazvil
