// The progress file: reading and writing it on disk, and the service that
// shows the desktop's dialogs (a fake here that answers as the learner
// would) and moves the file's text between the disk and the page.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>

#include "fakes.h"
#include "service_groups.h"
#include "temp_dir.h"
#include "yazvil/progress_file.h"
#include "yazvil/services.h"

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Reads the whole file as raw bytes; binary mode keeps line ends as they are on disk. A file that
// cannot be opened gives an empty string and no error, so a comparison with non-empty text also
// proves that the file exists.
std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The stream is a temporary, so it is flushed and closed at the end of the statement and the next
// line of a test may read the file. An existing file is emptied first.
void put(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The desktop's dialogs as a learner uses them: each request waits until
// the test answers it with a file or a cancel.
struct FakeDialogs : yazvil::FileDialogs {
  // One dialog request, held open. Calling done plays the learner's answer: a path for a chosen
  // file, nullopt for a cancel.
  struct Asked {
    std::string kind;
    Texts texts;
    std::string name;
    Chosen done;
  };
  // In the order the dialogs were asked for. Answered entries stay, so the size counts each dialog
  // shown in the test and asked[1] is the second one even after the first was answered.
  std::vector<Asked> asked;
  void chooseSave(const Texts& texts, const std::string& name, Chosen done) override {
    asked.push_back({"save", texts, name, std::move(done)});
  }
  void chooseOpen(const Texts& texts, Chosen done) override { asked.push_back({"open", texts, "", std::move(done)}); }
};

// Members are built from top to bottom and torn down in reverse, so the services come last: their
// initializer uses the platform, the background, the transfers and the dialogs above them.
struct ProgressFileService : ::testing::Test {
  TempDir dir;
  FakeDialogs dialogs;
  QueueMainLoop loop;
  yazvil::WorkerPool workers{1};
  yazvil::Background background{loop, workers};
  yazvil::TransferEngine transfers;
  FakePlatform platform;
  // The three empty braces leave out the feedback host, the update host and the storage folders.
  // The last entry is what brings the two file operations.
  yazvil::Services services{"main", yazvil::mainWindowServices({platform, background, transfers, {}, {}, {}, &dialogs})};

  // Sends the request as the app's own page in the window main. The responder comes back at once
  // and may still be empty, as the answer waits for the dialog.
  std::shared_ptr<RecordingResponder> send(const json& request) {
    auto responder = std::make_shared<RecordingResponder>();
    services.handle("main", "yazvil://app/", request.dump(), responder);
    return responder;
  }
  // Runs the main loop until the answer is there. If none comes, the test is marked as failed and
  // a null value is returned, so that the vector is not indexed while empty. EXPECT is used
  // because ASSERT cannot return from a function with a result.
  json outcome(const std::shared_ptr<RecordingResponder>& r) {
    EXPECT_TRUE(loop.runUntil([&] { return !r->outcomes.empty(); }));
    return r->outcomes.empty() ? json() : r->outcomes[0];
  }
};

const json kTexts = {{"title", "Save progress"}, {"accept", "Save"}, {"filter", "Yazvil progress file (JSON)"}};

// The default name is one the service accepts, so a test that passes its own name changes just
// that one thing.
json saveRequest(const std::string& text, const std::string& name = "yazvil-progress-2026-03-05.json") {
  json args = kTexts;
  args["text"] = text;
  args["name"] = name;
  return {{"op", "saveProgressFile"}, {"args", args}};
}

}  // namespace

TEST(ProgressFileDisk, AWrittenFileReadsBackTheSame) {
  TempDir dir;
  const auto path = dir.path / "mine.json";
  // The Uyghur name takes more than one byte a letter, so the size compared below counts bytes,
  // not characters.
  const std::string text = "{\"format\":\"yazvil-progress\",\"document\":{\"name\":\"ئۇيغۇرچە\"}}";
  yazvil::writeFileAtomically(path, text);
  const auto read = yazvil::readProgressFile(path);
  EXPECT_EQ(read.size, text.size());
  EXPECT_EQ(read.text, text);
  // Replacing leaves the new text alone and nothing beside it.
  yazvil::writeFileAtomically(path, "{}");
  EXPECT_EQ(contents(path), "{}");
  // One entry in the folder means that no temporary file was left next to the target.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
}

TEST(ProgressFileDisk, ALinkAtTheTargetIsReplacedNotWrittenThrough) {
  TempDir dir;
  put(dir.path / "elsewhere.txt", "keep me");
  fs::create_symlink(dir.path / "elsewhere.txt", dir.path / "progress.json");
  yazvil::writeFileAtomically(dir.path / "progress.json", "{}");
  EXPECT_EQ(contents(dir.path / "elsewhere.txt"), "keep me");
  // is_symlink looks at the entry itself and does not follow it, so this tells a replaced link
  // from one whose target was rewritten.
  EXPECT_FALSE(fs::is_symlink(dir.path / "progress.json"));
  EXPECT_EQ(contents(dir.path / "progress.json"), "{}");
}

TEST(ProgressFileDisk, AFailedWriteLeavesTheOldFileAndNoPart) {
  TempDir dir;
  // A folder where the file should go: the rename fails after the write.
  fs::create_directory(dir.path / "taken.json");
  EXPECT_THROW(yazvil::writeFileAtomically(dir.path / "taken.json", "{}"), std::runtime_error);
  EXPECT_TRUE(fs::is_directory(dir.path / "taken.json"));
  // The one entry is the folder taken.json; a part left behind by the failed write would make it
  // two.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
  try {
    // The parent folder does not exist, so here the write fails before there is anything to
    // rename, and the folder is not created on the way.
    yazvil::writeFileAtomically(dir.path / "missing" / "p.json", "{}");
    FAIL() << "a missing folder was written to";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("missing/p.json"), std::string::npos) << e.what();
  }
}

TEST(ProgressFileDisk, ReadingRefusesWhatCannotBeAProgressFile) {
  TempDir dir;
  // Over the bound: the size, unread.
  put(dir.path / "big.json", std::string(1000, ' '));
  // The bound is inclusive: 1000 bytes against a bound of 999 give the size alone, while against
  // 1000 the text comes too.
  const auto big = yazvil::readProgressFile(dir.path / "big.json", 999);
  EXPECT_EQ(big.size, 1000u);
  EXPECT_FALSE(big.text.has_value());
  EXPECT_TRUE(yazvil::readProgressFile(dir.path / "big.json", 1000).text.has_value());
  // Bytes that are not UTF-8 cannot be what the page wrote.
  put(dir.path / "latin1.json", "{\"a\":\"\xe9\"}");
  // In UTF-8 the byte e9 opens a sequence of three bytes, but a quote follows it, so the text is
  // invalid.
  EXPECT_FALSE(yazvil::readProgressFile(dir.path / "latin1.json").text.has_value());
  // A folder, a pipe, nothing at all: an error naming the file.
  ASSERT_EQ(::mkfifo((dir.path / "pipe").c_str(), 0600), 0);
  // The empty name stands for the folder itself, since joining it to the path adds just a
  // separator. The pipe has no writer, so a plain blocking open would hang the test here instead
  // of failing.
  for (const char* name : {"pipe", "missing.json", ""}) {
    const auto path = dir.path / name;
    try {
      yazvil::readProgressFile(path);
      ADD_FAILURE() << name << " was read";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
    }
  }
}

TEST_F(ProgressFileService, SavesWhereTheLearnerChoseAndNowhereOnCancel) {
  auto cancelled = send(saveRequest("{}"));
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].kind, "save");
  EXPECT_EQ(dialogs.asked[0].name, "yazvil-progress-2026-03-05.json");
  EXPECT_EQ(dialogs.asked[0].texts.title, "Save progress");
  EXPECT_EQ(dialogs.asked[0].texts.accept, "Save");
  dialogs.asked[0].done(std::nullopt);
  // A cancel is a success with saved false, not an error, so the page can tell it from a failed
  // write.
  EXPECT_EQ(outcome(cancelled), (json{{"ok", true}, {"value", {{"saved", false}}}}));

  const std::string text = "{\"format\":\"yazvil-progress\",\"version\":1}";
  auto saved = send(saveRequest(text));
  ASSERT_EQ(dialogs.asked.size(), 2u);
  dialogs.asked[1].done(dir.path / "chosen.json");
  // The page gets the file's name without its folder.
  EXPECT_EQ(outcome(saved), (json{{"ok", true}, {"value", {{"saved", true}, {"name", "chosen.json"}}}}));
  EXPECT_EQ(contents(dir.path / "chosen.json"), text);

  auto failed = send(saveRequest(text));
  // The dialog is answered with a path whose folder is missing, so the failure comes from the
  // write itself and has to reach the page as an error.
  dialogs.asked[2].done(dir.path / "no-such-folder" / "p.json");
  const auto failure = outcome(failed);
  EXPECT_EQ(failure["ok"], false);
  EXPECT_NE(failure["error"].get<std::string>().find("cannot write"), std::string::npos) << failure;
}

TEST_F(ProgressFileService, OneDialogAtATimeAndOnlyAFileNameFromThePage) {
  auto first = send(saveRequest("{}"));
  // The first dialog is still unanswered here. The second request, though of the other kind, is
  // refused at once and adds no entry to asked.
  const auto second = outcome(send({{"op", "openProgressFile"}, {"args", kTexts}}));
  EXPECT_EQ(second, (json{{"ok", false}, {"error", "a file dialog is already open"}}));
  EXPECT_EQ(dialogs.asked.size(), 1u);
  dialogs.asked[0].done(std::nullopt);
  outcome(first);

  // Names with a folder part, an empty name and the parent folder are refused before a dialog is
  // shown.
  for (const char* name : {"../p.json", "/tmp/p.json", "", ".."}) {
    const auto refused = outcome(send(saveRequest("{}", name)));
    EXPECT_EQ(refused["ok"], false) << name;
  }
  // One byte over the bound, the smallest text that is too large.
  const auto huge = outcome(send(saveRequest(std::string(yazvil::kMaxProgressFileBytes + 1, ' '))));
  EXPECT_EQ(huge["ok"], false);
  EXPECT_EQ(dialogs.asked.size(), 1u) << "no dialog for a refused request";
  // After refusals, a dialog opens again.
  send({{"op", "openProgressFile"}, {"args", kTexts}});
  // The count goes from 1 to 2, so neither the cancel nor the refusals left the service believing
  // that a dialog is still open.
  EXPECT_EQ(dialogs.asked.size(), 2u);
}

TEST_F(ProgressFileService, OpensWhatTheLearnerChoseForThePageToCheck) {
  auto cancelled = send({{"op", "openProgressFile"}, {"args", kTexts}});
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].kind, "open");
  dialogs.asked[0].done(std::nullopt);
  // A cancelled open answers null, where a cancelled save answers an object with saved false.
  EXPECT_EQ(outcome(cancelled), (json{{"ok", true}, {"value", nullptr}}));

  const std::string text = "{\"format\":\"yazvil-progress\",\"name\":\"ئۇيغۇرچە\"}";
  put(dir.path / "mine.json", text);
  auto opened = send({{"op", "openProgressFile"}, {"args", kTexts}});
  dialogs.asked[1].done(dir.path / "mine.json");
  EXPECT_EQ(outcome(opened)["value"], (json{{"name", "mine.json"}, {"size", text.size()}, {"text", text}}));

  // 50 MB: its size, not its text.
  {
    // Seeking to the last byte and writing one space gives a file of 52428800 bytes without
    // writing them all. The inner block closes the stream before the service reads the file.
    std::ofstream big(dir.path / "big.json", std::ios::binary);
    big.seekp(50 * 1024 * 1024 - 1);
    big.put(' ');
  }
  auto large = send({{"op", "openProgressFile"}, {"args", kTexts}});
  dialogs.asked[2].done(dir.path / "big.json");
  EXPECT_EQ(outcome(large)["value"], (json{{"name", "big.json"}, {"size", 50 * 1024 * 1024}, {"text", nullptr}}));
}

TEST(ProgressFileServiceGrants, OfferedOnlyWithTheDesktopDialogs) {
  QueueMainLoop loop;
  yazvil::WorkerPool workers(1);
  yazvil::Background background(loop, workers);
  yazvil::TransferEngine transfers;
  FakePlatform platform;
  FakeDialogs dialogs;
  const yazvil::Services with("main", yazvil::mainWindowServices({platform, background, transfers, {}, {}, {}, &dialogs}));
  // The same services with the dialogs left out. Both file operations must then be missing from
  // the offers and from the permissions alike.
  const yazvil::Services without("main", yazvil::mainWindowServices({platform, background, transfers, {}, {}, {}}));
  for (const char* op : {"saveProgressFile", "openProgressFile"}) {
    EXPECT_TRUE(with.offers(op)) << op;
    EXPECT_EQ(with.permissions().check("main", op, nullptr), std::nullopt) << op;
    EXPECT_FALSE(without.offers(op)) << op;
    EXPECT_TRUE(without.permissions().check("main", op, nullptr).has_value()) << op;
    EXPECT_TRUE(with.permissions().check("settings", op, nullptr).has_value()) << op;
  }
}
