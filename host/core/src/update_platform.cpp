// The update service's platform rules.
#include "yazvil/update_platform.h"

#include <algorithm>
#include <cctype>

#include "yazvil/platform_paths.h"
#include "yazvil/semver.h"

namespace yazvil {
namespace {

// Holds the rules that differ between Windows and Linux packages, as functions of names and bytes
// that keep no state. recognisePackage, installsFormat and isInstallerName decide what may be
// installed; signedPackageVersion gets a version out of a signature's comment by way of
// signedFileName and packageFileVersion, and gives nothing when either finds no clear answer.
// installerArguments feeds the setup program's command line, while msiexec gets a form of its own.
// The platform comes from the UpdateTarget passed in, not from the build, so the rules for both
// can run on either system.
bool startsWith(std::span<const std::uint8_t> bytes, std::initializer_list<std::uint8_t> prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

bool endsWithIgnoringCase(std::string_view text, std::string_view suffix) {
  // The length test comes first, as the iterator below would otherwise point before the start of a
  // short text.
  return text.size() >= suffix.size() &&
         std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                    [](char a, char b) {
                      // tolower is undefined for negative values, which a plain char can hold for
                      // bytes above 127.
                      return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                    });
}

}  // namespace

// Goes by the leading bytes alone, not by a file name. Input shorter than a prefix cannot match
// it, so an empty package is Unknown.
PackageFormat recognisePackage(std::span<const std::uint8_t> bytes) {
  if (startsWith(bytes, {'P', 'K', 3, 4}) || startsWith(bytes, {'P', 'K', 5, 6}) ||
      startsWith(bytes, {'P', 'K', 7, 8})) {
    return PackageFormat::Zip;
  }
  if (startsWith(bytes, {'M', 'Z'})) return PackageFormat::WindowsExecutable;
  if (startsWith(bytes, {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1})) return PackageFormat::Msi;
  if (startsWith(bytes, {0x7F, 'E', 'L', 'F'})) return PackageFormat::Elf;
  return PackageFormat::Unknown;
}

// Wider than the rule for a bare package: a script starting with "#!" is accepted from inside an
// archive, while installsFormat takes just Elf for a Linux download that is no zip.
bool isLinuxProgram(std::span<const std::uint8_t> bytes) {
  return recognisePackage(bytes) == PackageFormat::Elf || startsWith(bytes, {'#', '!'});
}

std::vector<std::string> platformKeys(const UpdateTarget& target) {
  const std::string key = std::string(target.os) + "-" + std::string(target.arch);
  // The order matters to findUpdateEntry, which takes the first key that fits, and
  // offerFromManifest names both in its error, so there must be two.
  return {key + "-" + std::string(target.installerKind), key};
}

bool installsFormat(const UpdateTarget& target, PackageFormat format) {
  // A zip is only the wrapping and suits every target; preparePackage looks for a fitting
  // installer among its entries.
  if (format == PackageFormat::Zip) return true;
  if (target.os == "windows") return format == PackageFormat::WindowsExecutable || format == PackageFormat::Msi;
  if (target.os == "linux") return format == PackageFormat::Elf;
  return false;
}

bool isInstallerName(const UpdateTarget& target, std::string_view fileName) {
  if (target.os == "windows") return endsWithIgnoringCase(fileName, ".exe") || endsWithIgnoringCase(fileName, ".msi");
  return endsWithIgnoringCase(fileName, ".run");
}

std::string updaterFolderName(std::string_view product, std::string_view version, std::string_view random) {
  return std::string(product) + "-" + std::string(version) + "-updater-" + std::string(random);
}

std::string installerFileName(std::string_view product, std::string_view version, std::string_view extension) {
  return std::string(product) + "-" + std::string(version) + "-installer" + std::string(extension);
}

std::string packageFileName(const UpdateTarget& target, PackageFormat format, std::string_view product,
                            std::string_view version) {
  // The Msi test needs no check of the platform, because installsFormat lets that format through
  // for Windows alone.
  const char* extension = format == PackageFormat::Msi ? ".msi" : target.os == "windows" ? ".exe" : ".run";
  return installerFileName(product, version, extension);
}

// A comment without tabs is the file name as a whole. With tabs it is a row of fields, of which
// the one starting "file:" counts: "timestamp:1<tab>file:acme-1.2.0-linux-x86_64.run" gives the
// part after "file:". An empty name gives nullopt.
std::optional<std::string> signedFileName(std::string_view trustedComment) {
  if (trustedComment.find('\t') == std::string_view::npos) {
    if (trustedComment.empty()) return std::nullopt;
    return std::string(trustedComment);
  }
  std::optional<std::string> name;
  std::size_t start = 0;
  while (start <= trustedComment.size()) {
    auto end = trustedComment.find('\t', start);
    if (end == std::string_view::npos) end = trustedComment.size();
    const auto field = trustedComment.substr(start, end - start);
    if (field.starts_with("file:")) {
      if (name) return std::nullopt;  // two names: neither is the one
      name = std::string(field.substr(5));
    }
    // Steps over the tab. After the last field start is size + 1, which ends the loop.
    start = end + 1;
  }
  if (name && name->empty()) return std::nullopt;
  return name;
}

// The name must be product, version, platform and a known ending, and the version is what remains
// between. For product acme, "acme-1.2.0-linux-x86_64.run" has 27 characters; taking off 5 in
// front and 17 behind leaves the 5 of "1.2.0".
std::optional<std::string> packageFileVersion(std::string_view fileName, std::string_view product,
                                              const UpdateTarget& target) {
  static constexpr std::string_view kLinuxEndings[] = {".zip", ".run"};
  static constexpr std::string_view kWindowsEndings[] = {".zip", "-setup.exe", ".exe", ".msi"};
  const std::span<const std::string_view> endings =
      target.os == "windows" ? std::span<const std::string_view>(kWindowsEndings)
                             : target.os == "linux" ? std::span<const std::string_view>(kLinuxEndings)
                                                    : std::span<const std::string_view>();
  const std::string head = std::string(product) + "-";
  const std::string platform = "-" + std::string(target.os) + "-" + std::string(target.arch);
  if (product.empty() || !fileName.starts_with(head)) return std::nullopt;
  for (const auto ending : endings) {
    const std::string tail = platform + std::string(ending);
    // Head and tail could share a hyphen: "acme-linux-x86_64.run" has 21 characters but needs 22.
    // Without the length test the unsigned subtraction below would wrap around.
    if (fileName.size() < head.size() + tail.size() || !fileName.ends_with(tail)) continue;
    const auto version = fileName.substr(head.size(), fileName.size() - head.size() - tail.size());
    // This also keeps products with a common beginning apart: for acme, the file of acme-pro
    // leaves "pro-1.2.0", which is no version.
    if (parseSemVer(version)) return std::string(version);
  }
  return std::nullopt;
}

std::optional<std::string> signedPackageVersion(std::string_view trustedComment, std::string_view product,
                                                const UpdateTarget& target) {
  const auto name = signedFileName(trustedComment);
  return name ? packageFileVersion(*name, product, target) : std::nullopt;
}

// The running program's arguments are passed on only for a restart, behind /ARGS; extraArgs come
// last in both cases. With restart, running {"x"} and extra {"y"}, the result is /P /UPDATE /R
// /ARGS x y.
std::vector<std::string> installerArguments(bool restart, std::span<const std::string> runningArgs,
                                            std::span<const std::string> extraArgs) {
  std::vector<std::string> args{"/P", "/UPDATE"};
  if (restart) {
    args.insert(args.end(), {"/R", "/ARGS"});
    args.insert(args.end(), runningArgs.begin(), runningArgs.end());
  }
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  return args;
}

std::string nsisCommandLine(const std::string& installer, bool restart, std::span<const std::string> runningArgs,
                            std::span<const std::string> extraArgs) {
  // The installer's own path leads the line, as the first item of a Windows command line is the
  // program.
  std::vector<std::string> argv{installer};
  const auto args = installerArguments(restart, runningArgs, extraArgs);
  argv.insert(argv.end(), args.begin(), args.end());
  return windowsCommandLine(argv);
}

std::string msiCommandLine(const std::string& msiexec, const std::string& package,
                           std::span<const std::string> runningArgs, std::span<const std::string> extraArgs) {
  std::vector<std::string> argv{msiexec, "/i", package, "/passive", "/promptrestart"};
  argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
  argv.push_back("AUTOLAUNCHAPP=True");
  // The application's own command line, inside one quoted property value,
  // where msiexec reads a doubled quote as one.
  std::string launchArgs;
  for (const auto& arg : runningArgs) {
    if (!launchArgs.empty()) launchArgs += ' ';
    launchArgs += windowsArgument(arg);
  }
  std::string quoted;
  // Doubles the quotes windowsArgument may have put in: an argument written as "a b" with its
  // quotes becomes ""a b"" inside the property value.
  for (char c : launchArgs) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  // The property is joined on after windowsCommandLine has done its quoting, which would otherwise
  // treat the finished value as one more argument to quote.
  return windowsCommandLine(argv) + " LAUNCHAPPARGS=\"" + quoted + "\"";
}

// Prefers the full path under the system folder, so C:\Windows gives
// C:\Windows\System32\msiexec.exe, and falls back to the bare name when the folder is unknown or
// exists says no.
std::string msiexecPath(const std::optional<std::string>& systemRoot,
                        const std::function<bool(const std::string&)>& exists) {
  if (systemRoot && !systemRoot->empty()) {
    std::string path = *systemRoot;
    if (path.back() != '\\' && path.back() != '/') path += '\\';
    path += "System32\\msiexec.exe";
    if (exists(path)) return path;
  }
  return "msiexec.exe";
}

}  // namespace yazvil
