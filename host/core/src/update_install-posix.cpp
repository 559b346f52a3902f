// The POSIX form of update_install.h: every file goes through descriptors
// relative to the private folder, with O_NOFOLLOW and O_EXCL, so nothing
// outside it is touched even if something inside changed under us; the
// installer is started with posix_spawn, never through a shell.
#include "yazvil/update_install.h"

#include <fcntl.h>
#include <signal.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "yazvil/update_manifest.h"

// Builds a folder that only this user can enter, fills it with an installer and starts that
// installer as a separate process. PrivateFolder::create makes the folder and opens the descriptor
// from which parentOf walks to the place of each later write, read or mode change; unpackArchive
// feeds archive entries through the same methods. The destructor deletes the folder unless kept_
// is set, so an installer that is to outlive the object needs that mark. startInstaller returns
// its failure as text where the folder methods throw UpdateError.
extern char** environ;

namespace fs = std::filesystem;

namespace yazvil {
namespace {

[[noreturn]] void failWith(const std::string& what, int error) {
  throw UpdateError(what + ": " + std::strerror(error));
}

// Splits a cleaned relative path into its parts.
std::vector<std::string> parts(std::string_view relative) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < relative.size()) {
    auto end = relative.find('/', start);
    if (end == std::string_view::npos) end = relative.size();
    // Leading, doubled and trailing slashes make empty parts, which are dropped: "/a//b/" gives
    // "a" and "b".
    if (end > start) out.emplace_back(relative.substr(start, end - start));
    start = end + 1;
  }
  for (const auto& part : out) {
    // O_NOFOLLOW stops links but not "..", which is a real directory entry, so a path climbing out
    // of the folder has to be refused by its text.
    if (part == "." || part == "..") throw UpdateError("refused path " + std::string(relative));
  }
  return out;
}

UniqueFd openFolder(int at, const std::string& name, bool create) {
  // EEXIST is accepted because several entries share folders. Whatever already has the name must
  // still pass the open below, which refuses a file or a link.
  if (create && ::mkdirat(at, name.c_str(), 0700) != 0 && errno != EEXIST) failWith("cannot create " + name, errno);
  UniqueFd fd(::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) failWith("cannot open " + name, errno);
  return fd;
}

}  // namespace

std::string randomName(std::size_t length) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // sodium_init returns 1 when the library is already set up, so only a negative result is a
  // failure.
  if (sodium_init() < 0) throw UpdateError("failed to create temporary directory");
  std::string name;
  // The subtraction leaves out the string's closing zero, giving 62 characters;
  // randombytes_uniform picks among them without the bias a remainder would bring.
  for (std::size_t i = 0; i < length; ++i) name += kAlphabet[randombytes_uniform(sizeof kAlphabet - 1)];
  return name;
}

// mkdir never takes over an existing folder, so success means this call made it. Only a name
// already in use is worth another try with new random text; other errors would come back the same
// and end the loop.
PrivateFolder PrivateFolder::create(const fs::path& base, std::string_view prefix) {
  constexpr int kTries = 16;
  for (int i = 0; i < kTries; ++i) {
    const fs::path path = base / (std::string(prefix) + randomName());
    if (::mkdir(path.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      break;
    }
    // The folder is opened by name after it was made, so its owner is checked on the descriptor
    // itself, the one all later work starts from.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    // The umask may only have taken bits away; make the mode exact.
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || st.st_uid != ::geteuid() || ::fchmod(fd.get(), 0700) != 0) {
      break;
    }
    return PrivateFolder(path, std::move(fd));
  }
  throw UpdateError("failed to create temporary directory");
}

PrivateFolder::~PrivateFolder() {
  if (kept_ || path_.empty()) return;
  fd_ = UniqueFd();
  // Nothing inside is followed: a link is removed, never what it names.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

// exchange leaves the other object's path empty, which makes its destructor return at once;
// otherwise the folder would be deleted while the new owner still uses it.
PrivateFolder::PrivateFolder(PrivateFolder&& other) noexcept
    : path_(std::exchange(other.path_, {})), fd_(std::move(other.fd_)), kept_(other.kept_) {}

bool mayRunProgramsFrom(const fs::path& folder) {
  struct statvfs info {};
  // A folder that cannot be examined counts as usable; if it is really missing, creating the
  // private folder in it reports the error.
  if (::statvfs(folder.c_str(), &info) != 0) return true;
  return (info.f_flag & ST_NOEXEC) == 0;
}

// Climbs from the folder to the nearest one that exists, then creates the missing ones from the
// top down. With /home/u present and /home/u/a/b wanted, it collects a/b and then a, and makes
// them in reverse order.
void makeOwnFolders(const fs::path& folder) {
  std::vector<fs::path> missing;
  for (fs::path at = folder; !at.empty() && at != at.root_path(); at = at.parent_path()) {
    struct stat st {};
    if (::stat(at.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) failWith("cannot create " + at.string(), ENOTDIR);
      break;
    }
    missing.push_back(at);
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    // Another process may have made the folder since the stat above, which is as good as making it
    // here.
    if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) failWith("cannot create " + it->string(), errno);
  }
}

// Returns a descriptor for the folder holding the last part and puts that part in leaf:
// "a/b/c.run" gives the folder b and "c.run". Folders missing on the way are created, also when
// the caller only wants to read.
UniqueFd PrivateFolder::parentOf(std::string_view relative, std::string& leaf) {
  auto names = parts(relative);
  if (names.empty()) throw UpdateError("refused path " + std::string(relative));
  leaf = names.back();
  names.pop_back();
  // The walk starts from a duplicate, so closing its descriptors leaves fd_ open for the next
  // call.
  UniqueFd folder(::dup(fd_.get()));
  if (folder.get() < 0) failWith("cannot open " + path_.string(), errno);
  for (const auto& name : names) folder = openFolder(folder.get(), name, true);
  return folder;
}

void PrivateFolder::makeFolder(std::string_view relative) {
  std::string leaf;
  const UniqueFd parent = parentOf(relative, leaf);
  openFolder(parent.get(), leaf, true);
}

// Creates the file and calls fill once with a writer. The writer refers to local variables here,
// so fill must not keep it for later use.
void PrivateFolder::writeFile(std::string_view relative, bool executable,
                              const std::function<void(const Writer&)>& fill) {
  std::string leaf;
  const UniqueFd parent = parentOf(relative, leaf);
  const mode_t mode = executable ? 0700 : 0600;
  const std::string shown = (path_ / std::string(relative)).string();
  // O_EXCL makes a second write to the same path fail, so a duplicate archive entry cannot replace
  // the first.
  UniqueFd file(::openat(parent.get(), leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (file.get() < 0) failWith("cannot write " + shown, errno);
  // The umask may have taken bits from the mode given to openat; an installer without its execute
  // bit could not be started.
  if (::fchmod(file.get(), mode) != 0) failWith("cannot write " + shown, errno);
  fill([&](std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(file.get(), bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      // write sets no errno when it returns 0, so EIO stands in and the loop cannot spin without
      // progress.
      if (n <= 0) failWith("cannot write " + shown, n < 0 ? errno : EIO);
      bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
  });
  // A write the file system deferred (quota, network storage) fails here.
  if (::fsync(file.get()) != 0) failWith("cannot write " + shown, errno);
}

std::vector<std::uint8_t> PrivateFolder::firstBytes(std::string_view relative, std::size_t count) {
  std::string leaf;
  const UniqueFd parent = parentOf(relative, leaf);
  const UniqueFd file(::openat(parent.get(), leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (file.get() < 0) failWith("cannot read " + (path_ / std::string(relative)).string(), errno);
  std::vector<std::uint8_t> bytes(count);
  const ssize_t n = ::read(file.get(), bytes.data(), count);
  // A failed read and an empty file both give no bytes, which isLinuxProgram then rejects; a short
  // file gives what it has.
  bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return bytes;
}

// The mode is set through a descriptor opened with O_NOFOLLOW, since a chmod by path would follow
// a link. Opening for reading is enough for fchmod.
void PrivateFolder::makeExecutable(std::string_view relative) {
  std::string leaf;
  const UniqueFd parent = parentOf(relative, leaf);
  const UniqueFd file(::openat(parent.get(), leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (file.get() < 0 || ::fchmod(file.get(), 0700) != 0) {
    failWith("cannot make " + (path_ / std::string(relative)).string() + " executable", errno);
  }
}

void unpackArchive(const ZipArchive& archive, PrivateFolder& folder) {
  // One budget for the whole archive: each read is handed what earlier entries left over, so many
  // small files count together just as one big file does.
  std::uint64_t left = kMaxUnpackedBytes;
  for (const auto& entry : archive.entries()) {
    // parentOf refuses an empty path with an exception, which would stop the whole unpacking.
    if (entry.path.empty()) continue;
    if (entry.directory) {
      folder.makeFolder(entry.path);
      continue;
    }
    folder.writeFile(entry.path, entry.executable, [&](const PrivateFolder::Writer& write) {
      archive.read(entry, left, [&](std::span<const std::uint8_t> bytes) {
        left -= bytes.size();
        write(bytes);
      });
    });
  }
}

// Returns nullopt once the process is started and does not wait for it to end.
std::optional<std::string> startInstaller(const fs::path& program, const std::vector<std::string>& args,
                                          const fs::path& workdir) {
  std::vector<char*> argv;
  std::string programText = program.string();
  argv.push_back(programText.data());
  // posix_spawn takes pointers to non-const text, hence the copies. They and programText must stay
  // unchanged until the call is over, as argv points into them.
  std::vector<std::string> copies = args;
  for (auto& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  // The installer outlives this process: a session of its own, default
  // signal handling, stdin from /dev/null, and none of our descriptors (the
  // profile lock among them) beyond stdout and stderr.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  posix_spawn_file_actions_addchdir_np(&actions, workdir.c_str());
  pid_t pid = 0;
  // The error is the return value, not errno. The program is taken as a path and not looked up in
  // PATH.
  const int error = ::posix_spawn(&pid, programText.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) return std::string("cannot start the installer: ") + std::strerror(error);
  return std::nullopt;
}

}  // namespace yazvil
