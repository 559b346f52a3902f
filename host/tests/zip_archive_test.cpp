// ZIP archives made by the real zip and bsdtar programs: read, checked and
// unpacked into a private folder; hostile ones (climbing out with "..",
// absolute paths, links) refused whole. Also the private folder itself.
#include <gtest/gtest.h>

#include <regex>

#include "peers.h"
#include "yazvil/update_install.h"
#include "yazvil/update_manifest.h"
#include "yazvil/zip_archive.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> fileBytes(const fs::path& path) {
  const auto text = peers::readFile(path);
  return {text.begin(), text.end()};
}

struct ZipPeer : ::testing::Test {
  TempDir dir;
  fs::path src = dir.path / "src";
  void SetUp() override {
    fs::create_directories(src / "payload" / "icons");
    peers::writeFile(src / "install.run", "#!/bin/sh\necho installing\n");
    // The execute bit is set here so that the archives carry it; the unpacking test looks for it
    // again on this file and for its absence on the icon.
    fs::permissions(src / "install.run", fs::perms(0755));
    // The size matters to the later tests: 200000 bytes lie above the read limit of 1000 and below
    // that of 1 << 20, and the long run of one letter is easy to find in a stored archive.
    peers::writeFile(src / "payload" / "yazvil", std::string(200000, 'y'));
    peers::writeFile(src / "payload" / "icons" / "16.png", "png");
  }
  // The message the archive is refused with, or "".
  std::string refusal(const fs::path& archive) {
    const auto bytes = fileBytes(archive);
    try {
      // Constructing the archive is the whole check: nothing is read or unpacked, so a bad entry
      // is refused before any file could be written. An exception of another type is not caught
      // and fails the test.
      yazvil::ZipArchive zip(bytes);
      return "";
    } catch (const yazvil::ArchiveError& e) {
      return e.what();
    }
  }
};

}  // namespace

TEST_F(ZipPeer, ArchivesOfTheRealToolsUnpackWithSafeModes) {
  const auto zipped = dir.path / "zip.zip", tarred = dir.path / "bsdtar.zip";
  peers::mustRun({"zip", "-q", "-r", zipped.string(), "install.run", "payload"}, src);
  // bsdtar names its entries "./..." and adds "./" itself.
  peers::mustRun({"bsdtar", "--format", "zip", "-cf", tarred.string(), "."}, src);
  for (const auto& archive : {zipped, tarred}) {
    SCOPED_TRACE(archive.filename().string());
    const auto bytes = fileBytes(archive);
    const yazvil::ZipArchive zip(bytes);
    std::vector<std::string> files;
    for (const auto& entry : zip.entries()) {
      // Folder entries are left out and the rest sorted, because the two tools differ in which
      // folders they list and need not agree on order.
      if (!entry.directory) files.push_back(entry.path);
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"install.run", "payload/icons/16.png", "payload/yazvil"}));

    auto folder = yazvil::PrivateFolder::create(dir.path, "unpacked-");
    yazvil::unpackArchive(zip, folder);
    const auto out = folder.path();
    EXPECT_EQ(peers::readFile(out / "payload" / "yazvil"), std::string(200000, 'y'));
    EXPECT_EQ(peers::readFile(out / "install.run"), "#!/bin/sh\necho installing\n");
    EXPECT_EQ(peers::modeOf(out), 0700u);
    // The source file had mode 0755; the owner's bits stay and those of group and others go,
    // giving 0700. The icon has no execute bit and ends at 0600.
    EXPECT_EQ(peers::modeOf(out / "install.run"), 0700u);  // executable for its owner only
    EXPECT_EQ(peers::modeOf(out / "payload"), 0700u);
    EXPECT_EQ(peers::modeOf(out / "payload" / "icons" / "16.png"), 0600u);
  }
}

TEST_F(ZipPeer, HostileArchivesAreRefusedWhole) {
  // zip runs inside deep/er and needs a real file to add, so ../evil has to exist as deep/evil.
  fs::create_directories(dir.path / "deep" / "er");
  peers::writeFile(dir.path / "deep" / "evil", "evil");
  fs::create_symlink("/etc/passwd", src / "passwd");
  fs::create_symlink("..", src / "up");
  const auto climbing = dir.path / "climbing.zip", absolute = dir.path / "absolute.zip",
             link = dir.path / "link.zip", folderLink = dir.path / "folder-link.zip";
  // Info-ZIP keeps "../" as given; bsdtar -P keeps an absolute path; zip -y stores links as links.
  peers::mustRun({"zip", "-q", climbing.string(), "../evil"}, dir.path / "deep" / "er");
  peers::mustRun({"bsdtar", "-P", "--format", "zip", "-cf", absolute.string(), (dir.path / "deep" / "evil").string()});
  // An ordinary file goes in beside the link, to show that one bad entry refuses the archive even
  // when another is fine.
  peers::mustRun({"zip", "-q", "-y", link.string(), "install.run", "passwd"}, src);
  // A link to a folder matters as much as one to a file: entries written beneath it would land
  // wherever it points.
  peers::mustRun({"zip", "-q", "-y", folderLink.string(), "up"}, src);
  EXPECT_NE(refusal(climbing).find("../evil leads out of its folder"), std::string::npos) << refusal(climbing);
  EXPECT_NE(refusal(absolute).find("has an absolute path"), std::string::npos) << refusal(absolute);
  EXPECT_NE(refusal(link).find("passwd is a link"), std::string::npos) << refusal(link);
  EXPECT_NE(refusal(folderLink).find("up is a link"), std::string::npos) << refusal(folderLink);
}

TEST_F(ZipPeer, DamagedArchivesFailCleanly) {
  const auto good = dir.path / "good.zip";
  peers::mustRun({"zip", "-q", "-0", "-r", good.string(), "payload"}, src);  // stored, so the bytes can be changed
  const auto bytes = peers::readFile(good);
  // A ZIP archive keeps its directory of entries at the end, so the first half has file data but
  // no list of it. The second case is just the four bytes that open a file entry.
  const std::string cases[] = {"", "PK\x03\x04", bytes.substr(0, bytes.size() / 2), "not an archive"};
  for (const auto& data : cases) {
    const std::vector<std::uint8_t> raw(data.begin(), data.end());
    EXPECT_THROW(yazvil::ZipArchive{raw}, yazvil::ArchiveError) << data.size();
  }
  // A flipped byte inside the stored data fails its checksum on reading.
  auto flipped = bytes;
  // A run of 64 letters occurs only in the file's data, not in its name. Changing one byte within
  // it leaves every length and offset as it was, so the archive still opens and the damage shows
  // only when the entry is read.
  const auto at = flipped.find(std::string(64, 'y'));
  ASSERT_NE(at, std::string::npos);
  flipped[at + 10] = 'z';
  const std::vector<std::uint8_t> raw(flipped.begin(), flipped.end());
  const yazvil::ZipArchive zip(raw);
  const auto entry = std::find_if(zip.entries().begin(), zip.entries().end(),
                                  [](const auto& e) { return e.path == "payload/yazvil"; });
  ASSERT_NE(entry, zip.entries().end());
  // The limit of 1048576 bytes is well above the 200000 stored, so it cannot be the cause of this
  // failure.
  EXPECT_THROW(zip.read(*entry, 1 << 20, [](auto) {}), yazvil::ArchiveError);
  // So does more than the limit.
  const auto goodBytes = fileBytes(good);
  const yazvil::ZipArchive intact(goodBytes);
  const auto big = std::find_if(intact.entries().begin(), intact.entries().end(),
                                [](const auto& e) { return e.path == "payload/yazvil"; });
  // Here the data is intact, so only the limit of 1000 can make the read fail.
  EXPECT_THROW(intact.read(*big, 1000, [](auto) {}), yazvil::ArchiveError);
}

TEST(ArchiveNames, OnlyPathsInsideTheFolderPass) {
  // A null second value means the name must be refused; otherwise it is the cleaned path. "."
  // steps and doubled slashes are dropped, so "./dir/./a" gives "dir/a" and "./" gives an empty
  // path, the folder itself. ".." is refused wherever it is a whole step, even in "a/..", which
  // would not leave the folder, while "..a" is an ordinary name.
  const std::pair<const char*, const char*> cases[] = {
      {"a.txt", "a.txt"}, {"dir/", "dir"}, {"./dir/./a", "dir/a"}, {"a//b", "a/b"}, {"./", ""},
      {"..a/b..", "..a/b.."}, {"../a", nullptr}, {"a/../../b", nullptr}, {"a/..", nullptr}, {"..", nullptr},
      {"/etc/passwd", nullptr}, {"\\windows\\x", nullptr}, {"C:\\x", nullptr}, {"c:x", nullptr},
      {"a\\..\\..\\b", nullptr}, {"", nullptr}};
  for (const auto& [name, path] : cases) {
    std::string cleaned;
    const auto problem = yazvil::archiveNameProblem(name, cleaned);
    if (path == nullptr) {
      EXPECT_TRUE(problem) << name;
    } else {
      // gtest evaluates the streamed text only when the expectation fails, so the empty optional
      // is not dereferenced on success.
      EXPECT_FALSE(problem) << name << ": " << *problem;
      EXPECT_EQ(cleaned, path);
    }
  }
}

TEST(PrivateFolder, FreshRandomAndOnlyForItsOwner) {
  TempDir dir;
  auto a = yazvil::PrivateFolder::create(dir.path, "Yazvil-1.2.0-updater-");
  auto b = yazvil::PrivateFolder::create(dir.path, "Yazvil-1.2.0-updater-");
  EXPECT_NE(a.path(), b.path());
  // The whole name has to match: the given prefix and then exactly six letters or digits, which is
  // where two folders with one prefix differ.
  EXPECT_TRUE(std::regex_match(a.path().filename().string(), std::regex("Yazvil-1\\.2\\.0-updater-[A-Za-z0-9]{6}")));
  EXPECT_EQ(peers::modeOf(a.path()), 0700u);
  // A missing or unwritable base fails with the message the learner sees.
  try {
    // The base is not created on demand; a missing one is an error.
    yazvil::PrivateFolder::create(dir.path / "missing", "x-");
    ADD_FAILURE();
  } catch (const yazvil::UpdateError& e) {
    EXPECT_STREQ(e.what(), "failed to create temporary directory");
  }
}

TEST(PrivateFolder, NeverReplacesAFileNorFollowsALink) {
  TempDir dir;
  auto folder = yazvil::PrivateFolder::create(dir.path, "f-");
  // The content comes from a callback, which is handed a put function and passes it the bytes as a
  // span.
  const auto write = [&](const std::string& name) {
    folder.writeFile(name, false, [](const auto& put) {
      const std::string text = "new";
      put(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    });
  };
  // The parent folder "a" does not exist yet, so writing the file has to create it.
  write("a/b.txt");
  EXPECT_EQ(peers::readFile(folder.path() / "a" / "b.txt"), "new");
  EXPECT_THROW(write("a/b.txt"), yazvil::UpdateError);  // exists already
  // Something placed inside pointing out is not followed, for a file or a folder.
  peers::writeFile(dir.path / "outside", "old");
  fs::create_directory(dir.path / "outdir");
  // Both targets exist, so a write that followed the links would succeed and be noticed only by
  // its effect outside.
  fs::create_symlink(dir.path / "outside", folder.path() / "link");
  fs::create_symlink(dir.path / "outdir", folder.path() / "dirlink");
  EXPECT_THROW(write("link"), yazvil::UpdateError);
  // Here the link is a step on the way, not the last name, so each folder along the path has to be
  // checked as well.
  EXPECT_THROW(write("dirlink/c.txt"), yazvil::UpdateError);
  // The old text also rules out a file that was opened and emptied before the refusal.
  EXPECT_EQ(peers::readFile(dir.path / "outside"), "old");
  EXPECT_TRUE(fs::is_empty(dir.path / "outdir"));
}
