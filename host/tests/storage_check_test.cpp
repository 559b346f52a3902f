// The storage check: a writable folder passes; a read-only one, a full file
// system and a folder that cannot be made each fail, naming the folder. The
// read-only and full cases need small file systems of their own, which only
// a process that may mount can make; elsewhere they are skipped.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "temp_dir.h"
#include "yazvil/storage_check.h"

namespace fs = std::filesystem;
using Problem = yazvil::StorageStatus::Problem;

namespace {

constexpr std::uint64_t kMinFree = 1 << 20;

yazvil::StorageStatus check(std::initializer_list<fs::path> folders, std::uint64_t minFree = kMinFree) {
  const std::vector<fs::path> list(folders);
  return yazvil::checkStorage(list, minFree);
}

// A tmpfs of `size` mounted on `at` for the life of the object.
struct SmallFileSystem {
  fs::path at;
  bool mounted = false;
  std::string why;
  SmallFileSystem(fs::path where, const char* size, bool readOnly) : at(std::move(where)) {
    fs::create_directories(at);
    const std::string options = std::string("size=") + size;
    mounted = ::mount("tmpfs", at.c_str(), "tmpfs", readOnly ? MS_RDONLY : 0, options.c_str()) == 0;
    if (!mounted) why = std::string("cannot mount a small file system here: ") + std::strerror(errno);
  }
  ~SmallFileSystem() {
    if (mounted) ::umount2(at.c_str(), MNT_DETACH);
  }
};

}  // namespace

TEST(StorageCheck, AWritableProfilePassesAndLeavesNothingBehind) {
  TempDir dir;
  const auto status = check({dir.path / "profile", dir.path / "profile" / "webkit" / "localstorage"});
  EXPECT_EQ(status.problem, Problem::none) << status.detail;
  EXPECT_EQ(status.toJson(), (nlohmann::json{{"writable", true}}));
  EXPECT_TRUE(fs::is_directory(dir.path / "profile" / "webkit" / "localstorage"));
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::recursive_directory_iterator(dir.path)) ++entries;
  EXPECT_EQ(entries, 3u);  // the three folders, no probe
}

TEST(StorageCheck, AFolderThatCannotBeMadeIsUnusable) {
  TempDir dir;
  std::ofstream(dir.path / "webkit") << "a file where the folder should be";
  const auto status = check({dir.path, dir.path / "webkit" / "localstorage"});
  EXPECT_EQ(status.problem, Problem::unusable);
  EXPECT_EQ(status.folder, dir.path / "webkit" / "localstorage");
  const auto json = status.toJson();
  EXPECT_EQ(json["writable"], false);
  EXPECT_EQ(json["problem"], "unusable");
  EXPECT_EQ(json["folder"], (dir.path / "webkit" / "localstorage").string());
  EXPECT_FALSE(json["detail"].get<std::string>().empty());
}

TEST(StorageCheck, AReadOnlyFolderIsReported) {
  TempDir dir;
  SmallFileSystem readOnly(dir.path / "localstorage", "1m", true);
  // Without mounting, permissions make a folder read-only for all but root.
  if (!readOnly.mounted && ::geteuid() == 0) GTEST_SKIP() << readOnly.why;
  if (!readOnly.mounted) fs::permissions(readOnly.at, fs::perms::owner_read | fs::perms::owner_exec);
  const auto status = check({dir.path, readOnly.at});
  EXPECT_EQ(status.problem, Problem::readOnly);
  EXPECT_EQ(status.folder, readOnly.at);
  EXPECT_EQ(status.toJson()["problem"], "readOnly");
}

TEST(StorageCheck, AFullFileSystemIsReported) {
  TempDir dir;
  SmallFileSystem tiny(dir.path / "data", "64k", false);
  if (!tiny.mounted) GTEST_SKIP() << tiny.why;
  {
    std::ofstream filler(tiny.at / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    for (int i = 0; i < 64 && filler.write(block.data(), block.size()); ++i) {
    }
  }
  const auto status = check({dir.path, tiny.at}, 0);
  EXPECT_EQ(status.problem, Problem::full) << status.detail;
  EXPECT_EQ(status.toJson()["problem"], "full");
}

TEST(StorageCheck, TooLittleRoomIsReportedBeforeItRunsOut) {
  TempDir dir;
  SmallFileSystem small(dir.path / "data", "512k", false);
  if (!small.mounted) GTEST_SKIP() << small.why;
  const auto status = check({small.at}, kMinFree);
  EXPECT_EQ(status.problem, Problem::full);
  EXPECT_NE(status.detail.find("KiB free"), std::string::npos) << status.detail;
}
