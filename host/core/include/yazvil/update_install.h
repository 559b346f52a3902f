// Putting a verified update package on disk and starting its installer:
// a fresh private folder in the temporary folder (or in a folder of the
// user's own when programs may not run from there), files written inside it
// only (never replacing anything, never through a link), an archive unpacked
// there, and the installer started as a process of its own. The POSIX form
// is update_install-posix.cpp.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "yazvil/instance.h"
#include "yazvil/zip_archive.h"

namespace yazvil {

// The most an unpacked archive may hold, so a package cannot fill the disk.
inline constexpr std::uint64_t kMaxUnpackedBytes = std::uint64_t{2} << 30;

class PrivateFolder {
 public:
  // Creates base/<prefix><six random characters> that only this user may
  // enter (mode 0700). A name that exists already is never reused: another
  // is drawn. Throws UpdateError("failed to create temporary directory").
  static PrivateFolder create(const std::filesystem::path& base, std::string_view prefix);

  // Removes the folder with everything in it, unless it was kept: a package
  // whose installer never ran leaves nothing behind.
  ~PrivateFolder();
  PrivateFolder(PrivateFolder&& other) noexcept;
  PrivateFolder& operator=(PrivateFolder&&) = delete;
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  // The installer started and owns the folder now (it removes it when done).
  void keep() { kept_ = true; }

  const std::filesystem::path& path() const { return path_; }

  // A new file at `relative` (folders on the way are made, mode 0700), mode
  // 0700 if `executable` else 0600; filled by `fill`, which is handed a
  // writer. Throws UpdateError with the system's message when it fails.
  using Writer = std::function<void(std::span<const std::uint8_t>)>;
  void writeFile(std::string_view relative, bool executable, const std::function<void(const Writer&)>& fill);
  void makeFolder(std::string_view relative);
  // The first bytes of a file inside (fewer if it is shorter).
  std::vector<std::uint8_t> firstBytes(std::string_view relative, std::size_t count);
  // Makes a file inside executable by its owner only (0700).
  void makeExecutable(std::string_view relative);

 private:
  PrivateFolder(std::filesystem::path path, UniqueFd fd) : path_(std::move(path)), fd_(std::move(fd)) {}
  // The folder that holds the last part of `relative`, opened.
  UniqueFd parentOf(std::string_view relative, std::string& leaf);

  std::filesystem::path path_;
  UniqueFd fd_;
  bool kept_ = false;
};

// False when programs may not be started from `folder`'s file system
// (mounted noexec, as /tmp is on many hardened systems). A folder that
// cannot be looked at counts as allowing them: making it fails later with
// its own message.
bool mayRunProgramsFrom(const std::filesystem::path& folder);

// Makes `folder` and any missing folder above it, each mode 0700 (as the
// cache home is meant to be). Throws UpdateError with the system's message.
void makeOwnFolders(const std::filesystem::path& folder);

// Six characters of [A-Za-z0-9] from the system's secure random source.
std::string randomName(std::size_t length = 6);

// Writes every entry of `archive` into `folder`, at most kMaxUnpackedBytes.
void unpackArchive(const ZipArchive& archive, PrivateFolder& folder);

// Starts `program` with `args` (after its own path) in `workdir`, in a
// session of its own, sharing no descriptor but the standard ones; the
// system's message when it cannot start.
std::optional<std::string> startInstaller(const std::filesystem::path& program, const std::vector<std::string>& args,
                                          const std::filesystem::path& workdir);

}  // namespace yazvil
