// The update service end to end through the bridge's request path, against
// a loopback HTTPS server started by the test, with packages signed by the
// real minisign and archives made by the real zip: the check's answers and
// failures, then download, verification, writing and the start of a
// harmless installer that records its arguments, with the events in order.
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <thread>

#include "fakes.h"
#include "peers.h"
#include "service_groups.h"
#include "yazvil/minisign.h"

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

// The manifests below offer 1.2.0 by default, so a signature carrying this name matches them; the
// version and platform in it are what the service compares with the offer.
constexpr const char* kSignedName = "Yazvil-1.2.0-linux-x86_64.zip";

// Members are built in the order written and destroyed in reverse: work must come before the paths
// and keys made from it, and loop and workers before background, which is constructed from them.
// Each test gets its own server, key pair and folders, and temp is a folder of its own inside work
// so that it can be checked for being empty.
struct UpdateService : ::testing::Test {
  peers::HttpsServer server;
  TempDir work;
  fs::path temp = work.path / "tmp";
  fs::path argsFile = work.path / "installer-args.txt";
  peers::MinisignKeys keys{work.path, "maker"};
  FakePlatform platform;
  QueueMainLoop loop;
  yazvil::WorkerPool workers{2};
  yazvil::Background background{loop, workers};

  void SetUp() override { fs::create_directories(temp); }

  yazvil::UpdateConfig config(const std::string& endpoint = "/files/latest.json") {
    yazvil::UpdateConfig c;
    // A path is put on the test server; anything else passes unchanged, which lets a case try a
    // plain HTTP address.
    c.endpoint = endpoint.starts_with("/") ? server.url(endpoint) : endpoint;
    c.publicKey = keys.setting();
    c.target = yazvil::kLinuxTarget;
    c.product = "Yazvil";
    c.currentVersion = "1.1.0";
    c.runningArgs = {"--flag", "two words"};
    c.tempFolder = temp;
    c.caFile = server.caFile();
    c.userAgent = "Yazvil/1.1.0";
    return c;
  }

  // The page's view: one update service over this configuration.
  struct Page {
    yazvil::Services services;
    QueueMainLoop& loop;
    // The responder comes back with its outcomes and events already recorded, since sendRequest is
    // given the loop; callers read outcomes.at(0) at once.
    std::shared_ptr<RecordingResponder> send(const std::string& op, json args) {
      return sendRequest(services, loop, {{"op", op}, {"args", std::move(args)}});
    }
  };
  Page page(yazvil::UpdateConfig c) {
    return {yazvil::Services("main", {yazvil::updateService(platform, background, std::move(c))}), loop};
  }

  // A file served by the test server.
  void serve(const std::string& name, const std::string& bytes) { peers::writeFile(server.files / name, bytes); }
  // The trusted comment names the release package whatever the served file is called, so pkg.zip
  // can pass as 1.2.0 for Linux.
  std::string sign(const std::string& name) { return sign(name, kSignedName); }
  void serveManifest(const json& manifest) { serve("latest.json", manifest.dump()); }
  // Signed as the release signs: with the package's file name as the trusted
  // comment ("" leaves minisign's own, which names the file it signed).
  std::string sign(const std::string& name, const std::string& trusted, bool legacy = false) {
    // The file must be served first, since the signature is made over the copy in the server's
    // folder. The whole signature text is encoded, comments included.
    return peers::base64(keys.sign(server.files / name, legacy, trusted));
  }
  json manifestFor(const std::string& url, const std::string& signature, const std::string& version = "1.2.0") {
    return {{"version", version},
            {"notes", "Faster keys"},
            {"pub_date", "2024-05-01T12:30:00Z"},
            {"platforms", {{"linux-x86_64-run", {{"url", url}, {"signature", signature}}}}}};
  }

  // A ZIP made by the real zip program: an installer script that records
  // its arguments and folder, and a payload beside it.
  std::string installerArchive(const std::string& script = "") {
    const auto src = work.path / "pkg";
    fs::create_directories(src / "payload");
    // The script writes to a .part file and renames it at the end, so waitForFile cannot see a
    // half-written record. The record holds one argument a line, then the working folder as the
    // last line.
    const std::string body = script.empty() ? "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + argsFile.string() +
                                                  ".part\npwd >> " + argsFile.string() + ".part\nmv " +
                                                  argsFile.string() + ".part " + argsFile.string() + "\n"
                                            : script;
    peers::writeFile(src / "install.run", body);
    peers::writeFile(src / "payload" / "yazvil", std::string(150000, 'y'));
    const auto zip = work.path / "pkg.zip";
    // zip adds to an archive that exists, so an earlier one would leave its entries in the new
    // package.
    fs::remove(zip);
    // Run inside src so that the entry names are relative to it and install.run lies at the top.
    peers::mustRun({"zip", "-q", "-r", zip.string(), "payload", "install.run"}, src);
    return peers::readFile(zip);
  }

  std::string failure(const std::shared_ptr<RecordingResponder>& r) {
    // Text that no expected message matches, so a success or a second answer fails the caller's
    // search and shows what came instead.
    if (r->outcomes.size() != 1 || r->outcomes[0]["ok"] != false) return "(no failure) " + json(r->outcomes).dump();
    return r->outcomes[0]["error"];
  }

  // Checks and installs the package served under `name`, signed as given.
  std::shared_ptr<RecordingResponder> install(const std::string& route, const std::string& signature,
                                              yazvil::UpdateConfig c, const std::string& version = "1.2.0") {
    // The manifest has to be in place before the check, which reads it; the check then hands out
    // the rid that the install needs. On success the returned responder has no outcome, only
    // events.
    serveManifest(manifestFor(server.url(route), signature, version));
    auto p = page(std::move(c));
    const auto checked = p.send("check", {{"timeout", 20000}});
    EXPECT_EQ(checked->outcomes.at(0)["ok"], true) << checked->outcomes.at(0);
    return p.send("downloadAndInstall", {{"rid", checked->outcomes.at(0)["value"]["rid"]}});
  }

  bool waitForFile(const fs::path& path) {
    // Up to 200 waits of 50 ms, about ten seconds. The installer is a process of its own and may
    // write after the service has already asked to exit.
    for (int i = 0; i < 200 && !fs::exists(path); ++i) std::this_thread::sleep_for(50ms);
    return fs::exists(path);
  }
};

}  // namespace

TEST_F(UpdateService, CheckAnswersADescriptorForANewerVersion) {
  const auto manifest = manifestFor("https://updates.example/p.zip", "c2ln");
  serveManifest(manifest);
  auto p = page(config());
  const auto outcome = p.send("check", {{"timeout", 20000}})->outcomes.at(0);
  ASSERT_EQ(outcome["ok"], true) << outcome;
  const auto& descriptor = outcome["value"];
  EXPECT_TRUE(descriptor["rid"].is_number_integer());
  EXPECT_EQ(descriptor["currentVersion"], "1.1.0");
  EXPECT_EQ(descriptor["version"], "1.2.0");
  EXPECT_EQ(descriptor["date"], "2024-05-01T12:30:00Z");
  EXPECT_EQ(descriptor["body"], "Faster keys");
  EXPECT_EQ(descriptor["rawJson"], manifest);
  // Closed, the handle is gone.
  EXPECT_EQ(p.send("close", {{"rid", descriptor["rid"]}})->outcomes.at(0), (json{{"ok", true}, {"value", nullptr}}));
  EXPECT_NE(failure(p.send("downloadAndInstall", {{"rid", descriptor["rid"]}})).find("unknown update handle"),
            std::string::npos);
}

TEST_F(UpdateService, CheckAnswersNothingOrFailsAsTheEndpointSays) {
  const json entry = {{"url", "https://updates.example/p.zip"}, {"signature", "c2ln"}};
  const auto withEntry = [&](const char* version) {
    return json{{"version", version}, {"platforms", {{"linux-x86_64", entry}}}}.dump();
  };
  struct Case {
    std::string endpoint;
    std::string body;      // served as latest.json when the endpoint is /files/latest.json
    const char* failure;   // nullptr: answers nothing
  };
  // Build metadata does not make 1.1.0+build.9 newer than 1.1.0, while 1.2.0-rc.1 is older than
  // 1.2.0 but newer than 1.1.0. The entry for the platform is required even when the version is
  // old: 1.0.0 without one fails instead of answering nothing. Addresses are checked already at
  // this stage, not at the download.
  const Case cases[] = {
      {"/status/204", "", nullptr},
      {"/files/latest.json", withEntry("1.1.0"), nullptr},
      {"/files/latest.json", withEntry("1.1.0+build.9"), nullptr},
      {"/files/latest.json", withEntry("1.0.9"), nullptr},
      {"/files/latest.json", withEntry("1.2.0-rc.1"), nullptr},  // newer than 1.1.0: offered (checked below)
      {"/files/latest.json", R"({"version":"1.0.0"})", "no entry for linux-x86_64-run or linux-x86_64"},
      {"/files/latest.json", R"({"version":"1.2.0","platforms":{"windows-x86_64":{"url":"https://x/","signature":"s"}}})",
       "no entry for linux-x86_64-run or linux-x86_64"},
      {"/status/404", "", "status: 404 Not Found"},
      {"/status/500", "", "status: 500 Internal Server Error"},
      {"/files/latest.json", "{\"version\": \"1.2.0\",", "not valid JSON"},
      {"/files/latest.json", "[1, 2]", "not a JSON object"},
      {"/files/latest.json", R"({"version":"one point two"})", "not a semantic version"},
      {"/files/latest.json", R"({"version":"1.2.0","pub_date":"soon","url":"https://x/","signature":"s"})",
       "not an RFC 3339 date-time: soon"},
      {"/files/latest.json", R"({"version":"1.2.0","url":"http://x.example/p.zip","signature":"s"})",
       "not an absolute HTTPS address: http://x.example/p.zip"},
      {"/files/latest.json", R"({"version":"1.2.0","url":"p.zip","signature":"s"})", "not an absolute HTTPS address"},
      {"http://127.0.0.1:1/yazvil/latest.json", "", "must use HTTPS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.endpoint + " " + c.body);
    if (!c.body.empty()) serve("latest.json", c.body);
    auto p = page(config(c.endpoint));
    const auto responder = p.send("check", {{"timeout", 20000}});
    if (c.failure != nullptr) {
      EXPECT_NE(failure(responder).find(c.failure), std::string::npos) << failure(responder);
    } else if (c.body.find("rc.1") != std::string::npos) {
      // The one case marked nullptr that does get an offer, told apart by its body.
      EXPECT_EQ(responder->outcomes.at(0)["value"]["version"], "1.2.0-rc.1");
    } else {
      EXPECT_EQ(responder->outcomes.at(0), (json{{"ok", true}, {"value", nullptr}}));
    }
  }
}

TEST_F(UpdateService, ASlowEndpointFailsAtTheTimeout) {
  auto p = page(config("/slow"));
  const auto started = std::chrono::steady_clock::now();
  const auto responder = p.send("check", {{"timeout", 500}});
  EXPECT_NE(failure(responder).find("timed out"), std::string::npos) << failure(responder);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

TEST_F(UpdateService, DownloadVerifyWriteAndStartTheInstaller) {
  // Served under the release's name and signed with minisign's own trusted
  // comment, whose file: field names it.
  for (const std::string route : {"/files/", "/chunked/"}) {
    SCOPED_TRACE(route);
    // Without this the second round would find the first round's record and not wait for its own
    // installer.
    fs::remove(argsFile);
    const auto package = installerArchive();
    serve(kSignedName, package);
    // Signing reads the served file, and the empty comment makes minisign write file: with the
    // name it signed, so here the served name itself has to be the release's.
    const auto responder = install(route + kSignedName, sign(kSignedName, ""), config());

    // The installer took over: the process ends with 0 and the page gets no answer.
    EXPECT_TRUE(responder->outcomes.empty()) << json(responder->outcomes);
    ASSERT_EQ(platform.exits, std::vector<int>{0});
    platform.exits.clear();

    // Started once, before the first Progress; the chunks add up; Finished last.
    const auto& events = responder->events;
    // Guards the front and back below and asks for at least one Progress between them.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front()["event"], "Started");
    // A chunked answer has no Content-Length, so the page is told null rather than 0.
    const json length = route == "/files/" ? json(package.size()) : json();
    EXPECT_EQ(events.front()["data"], (json{{"contentLength", length}}));
    EXPECT_EQ(events.back(), (json{{"event", "Finished"}, {"data", nullptr}}));
    std::size_t sum = 0;
    for (std::size_t i = 1; i + 1 < events.size(); ++i) {
      EXPECT_EQ(events[i]["event"], "Progress");
      sum += events[i]["data"]["chunkLength"].get<std::size_t>();
    }
    EXPECT_EQ(sum, package.size());

    // The installer ran in its private folder with the update's arguments.
    ASSERT_TRUE(waitForFile(argsFile));
    const auto recorded = peers::readFile(argsFile);
    // The record ends in a newline, so the search starts one character before it to find the
    // newline ahead of the last line. For two words, newline, /t/x, newline, this gives /t/x with
    // its newline, which is cut off further down.
    const auto folder = recorded.substr(recorded.rfind('\n', recorded.size() - 2) + 1);
    EXPECT_EQ(recorded.substr(0, recorded.size() - folder.size()), "/P\n/UPDATE\n/R\n/ARGS\n--flag\ntwo words\n");
    const fs::path where = folder.substr(0, folder.size() - 1);
    EXPECT_EQ(where.parent_path(), temp);
    EXPECT_TRUE(std::regex_match(where.filename().string(), std::regex("Yazvil-1\\.2\\.0-updater-[A-Za-z0-9]{6}")));
    // The private folder keeps other users out, and only the installer gets the right to execute;
    // the payload stays at 0600.
    EXPECT_EQ(peers::modeOf(where), 0700u);
    EXPECT_EQ(peers::modeOf(where / "install.run"), 0700u);
    EXPECT_EQ(peers::modeOf(where / "payload" / "yazvil"), 0600u);
    fs::remove_all(where);
  }
}

TEST_F(UpdateService, ABareInstallerProgramAndTheChoiceWithoutRestart) {
  // Any ELF program is a bare Linux installer; /bin/true does no harm.
  serve("installer", peers::readFile("/bin/true"));
  auto c = config();
  // Only the relaunch is dropped: the installer still starts and the process still exits with 0.
  c.restart = false;
  const auto responder = install("/files/installer", sign("installer", "Yazvil-1.2.0-linux-x86_64.run"), c);
  EXPECT_TRUE(responder->outcomes.empty()) << json(responder->outcomes);
  EXPECT_EQ(platform.exits, std::vector<int>{0});
  ASSERT_EQ(std::distance(fs::directory_iterator(temp), fs::directory_iterator()), 1);
  const auto folder = fs::directory_iterator(temp)->path();
  EXPECT_EQ(peers::modeOf(folder / "Yazvil-1.2.0-installer.run"), 0700u);
  EXPECT_EQ(peers::readFile(folder / "Yazvil-1.2.0-installer.run"), peers::readFile("/bin/true"));
}

TEST_F(UpdateService, FailuresLeaveNothingWrittenAndTheProcessRunning) {
  const auto package = installerArchive();
  serve("pkg.zip", package);
  const auto goodSignature = sign("pkg.zip");
  // Another key; a changed package; a changed trusted comment.
  peers::MinisignKeys other(work.path, "other");
  const auto foreign = peers::base64(other.sign(server.files / "pkg.zip"));
  serve("tampered.zip", package.substr(0, package.size() - 1) + "!");
  auto signatureFile = keys.sign(server.files / "pkg.zip", true, kSignedName);
  // The newline in the search skips the first line, whose untrusted comment: also contains trusted
  // comment:, and + 1 steps past it. The label is 17 characters long, so x lands at the start of
  // the comment's text, which the signature file's second signature covers.
  const auto comment = signatureFile.find("\ntrusted comment: ") + 1;
  signatureFile.insert(comment + 17, "x");
  const auto forgedComment = peers::base64(signatureFile);
  // Signed, but not an installer.
  serve("notes.txt", "just text");
  const auto textSignature = sign("notes.txt");
  // Signed, but climbing out of its folder.
  fs::create_directories(work.path / "a" / "b");
  peers::writeFile(work.path / "a" / "evil", "#!/bin/sh\n");
  const auto hostile = work.path / "hostile.zip";
  // Run from b so that the stored name keeps its leading ../ and points out of the folder it is
  // unpacked in.
  peers::mustRun({"zip", "-q", hostile.string(), "../evil"}, work.path / "a" / "b");
  serve("hostile.zip", peers::readFile(hostile));
  const auto hostileSignature = sign("hostile.zip");
  // Signed and written, but its installer cannot be started.
  serve("unstartable.zip", installerArchive("#!/nonexistent/interpreter\n"));
  const auto unstartableSignature = sign("unstartable.zip");

  struct Case {
    std::string route, signature, failure;
    bool finished;  // the whole body arrived
  };
  // Finished tells that the body arrived, not that the package is good: the signature is looked at
  // afterwards, so its failures come with finished true. A signature that is not base64 does not
  // fail the check either, since it is only decoded during the install.
  const Case cases[] = {
      {"/status/404", goodSignature, "Download request failed with status: 404 Not Found", false},
      {"/cut/pkg.zip", goodSignature, "transfer closed", false},
      {"/files/pkg.zip", "not base64!", "could not be decoded as base64", true},
      {"/files/pkg.zip", foreign, yazvil::minisign::kOtherKey, true},
      {"/files/tampered.zip", goodSignature, yazvil::minisign::kVerificationFailed, true},
      {"/files/pkg.zip", forgedComment, yazvil::minisign::kVerificationFailed, true},
      {"/files/pkg.zip", peers::base64("untrusted comment: x\nshort\n"), yazvil::minisign::kInvalidEncoding, true},
      {"/files/notes.txt", textSignature, "invalid updater binary format", true},
      {"/files/hostile.zip", hostileSignature, "../evil leads out of its folder", true},
      {"/files/unstartable.zip", unstartableSignature, "cannot start the installer: No such file or directory", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.route + " " + c.failure);
    const auto responder = install(c.route, c.signature, config());
    EXPECT_NE(failure(responder).find(c.failure), std::string::npos) << failure(responder);
    const bool finished = !responder->events.empty() && responder->events.back()["event"] == "Finished";
    EXPECT_EQ(finished, c.finished);
    // Also covers hostile.zip: from an updater folder ../evil leads into temp itself. For
    // unstartable.zip it means that the written folder was removed again.
    EXPECT_TRUE(fs::is_empty(temp)) << "something was written";
    EXPECT_TRUE(platform.exits.empty());
  }
  EXPECT_FALSE(fs::exists(work.path / "evil"));
  EXPECT_FALSE(fs::exists(argsFile));
}

TEST_F(UpdateService, APackageSignedForAnotherVersionIsRefusedBeforeAnythingIsWritten) {
  // A genuine signed package, offered by a manifest (which is not signed)
  // under a version it is not: a roll-back, or a mix-up.
  serve("pkg.zip", installerArchive());
  struct Case {
    std::string offered, trusted, failure;
  };
  // Equal precedence is not enough: 1.2.0 and 1.2.0+build.2 rank the same, yet the pair is
  // refused. Each offered version is newer than 1.1.0, so the check lets it through and the
  // install has to refuse it.
  const Case cases[] = {
      {"9.9.9", kSignedName, "the signed package is version 1.2.0, not the offered 9.9.9"},
      {"1.2.0-rc.1", kSignedName, "the signed package is version 1.2.0, not the offered 1.2.0-rc.1"},
      {"1.2.0+build.2", kSignedName, "the signed package is version 1.2.0, not the offered 1.2.0+build.2"},
      {"1.2.0", "Yazvil-1.2.0-windows-x86_64-setup.exe", "names no Yazvil package for linux-x86_64"},
      {"1.2.0", "", "names no Yazvil package for linux-x86_64"},  // minisign's own comment: file:pkg.zip
      {"1.2.0", "release 1.2.0", "names no Yazvil package for linux-x86_64"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offered + " signed as " + c.trusted);
    const auto responder = install("/files/pkg.zip", sign("pkg.zip", c.trusted), config(), c.offered);
    EXPECT_NE(failure(responder).find(c.failure), std::string::npos) << failure(responder);
    ASSERT_FALSE(responder->events.empty());
    // The refusal comes after the full download and before anything touches temp.
    EXPECT_EQ(responder->events.back()["event"], "Finished");
    EXPECT_TRUE(fs::is_empty(temp)) << "something was written";
    EXPECT_TRUE(platform.exits.empty());
  }
  EXPECT_FALSE(fs::exists(argsFile));
}

TEST_F(UpdateService, OneInstallAtATime) {
  serve("pkg.zip", installerArchive());
  serveManifest(manifestFor(server.url("/chunked/pkg.zip"), sign("pkg.zip")));
  auto p = page(config());
  const auto rid = p.send("check", {{"timeout", 20000}})->outcomes.at(0)["value"]["rid"];
  // Two calls for one offer before either has got anywhere, as a double
  // click sends them.
  const auto sendInstall = [&](int id, const json& handle) {
    // Calls handle directly instead of Page::send, so the loop does not run between the two calls
    // and the first is still pending when the second arrives.
    auto responder = std::make_shared<RecordingResponder>();
    p.services.handle("main", "yazvil://app/",
                      json{{"id", id}, {"op", "downloadAndInstall"}, {"args", {{"rid", handle}}}}.dump(), responder);
    return responder;
  };
  auto first = sendInstall(1, rid);
  const auto second = sendInstall(2, rid);
  // Refused at once: the loop has not been run yet, and the outcome is already there.
  EXPECT_NE(failure(second).find("an update is already being installed"), std::string::npos) << failure(second);
  // A successful install gives no answer to wait for. Instead the count falls to 1 when the
  // service has dropped its last reference to the responder, leaving first alone.
  ASSERT_TRUE(loop.runUntil([&] { return first.use_count() == 1; }));
  EXPECT_TRUE(first->outcomes.empty()) << json(first->outcomes);
  EXPECT_EQ(platform.exits, std::vector<int>{0});
  EXPECT_EQ(std::distance(fs::directory_iterator(temp), fs::directory_iterator()), 1) << "one installer folder";
  // Its installer started: the program is ending, and no other offer starts another.
  const auto later = p.send("check", {{"timeout", 20000}})->outcomes.at(0)["value"]["rid"];
  // The bar is on the service, not on the rid: a new handle from a new check is refused too.
  EXPECT_NE(failure(sendInstall(3, later)).find("already being installed"), std::string::npos);
  // The installer runs inside that folder, so its record must be complete before the folder is
  // removed.
  ASSERT_TRUE(waitForFile(argsFile));
  fs::remove_all(fs::directory_iterator(temp)->path());
}

TEST_F(UpdateService, AFailedInstallMayBeTriedAgain) {
  serveManifest(manifestFor(server.url("/status/404"), "c2ln"));
  auto p = page(config());
  const auto rid = p.send("check", {{"timeout", 20000}})->outcomes.at(0)["value"]["rid"];
  // The second round proves two things: the failure releases the one-install bar, and the rid
  // stays valid. The download fails first, so the signature is not reached.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const auto responder = p.send("downloadAndInstall", {{"rid", rid}});
    EXPECT_NE(failure(responder).find("status: 404"), std::string::npos) << failure(responder);
  }
}

TEST_F(UpdateService, ArchivesWithoutAnInstallerProgramFail) {
  // An install.run that is neither an ELF program nor a script.
  serve("pkg.zip", installerArchive("just text, no program\n"));
  const auto text = install("/files/pkg.zip", sign("pkg.zip"), config());
  EXPECT_NE(failure(text).find("invalid updater binary format"), std::string::npos) << failure(text);
  // No install.run at all.
  const auto src = work.path / "bare";
  fs::create_directories(src);
  peers::writeFile(src / "yazvil", "y");
  peers::mustRun({"zip", "-q", (work.path / "bare.zip").string(), "yazvil"}, src);
  serve("bare.zip", peers::readFile(work.path / "bare.zip"));
  const auto responder = install("/files/bare.zip", sign("bare.zip"), config());
  EXPECT_NE(failure(responder).find("holds no installer"), std::string::npos) << failure(responder);
  EXPECT_TRUE(platform.exits.empty());
  EXPECT_TRUE(fs::is_empty(temp)) << "the unpacked folder was left behind";
}

// Many hardened systems mount the temporary folder noexec: the updater
// folder then goes to the user's own folder. The noexec file system is
// mounted in a private mount namespace, so the test runs itself again under
// `unshare -m` (which needs root) and is skipped where that is not allowed.
TEST_F(UpdateService, ATemporaryFolderThatCannotRunProgramsIsPassedOver) {
  // The variable marks the inner run; without it the test would start itself without end.
  if (std::getenv("YAZVIL_TEST_IN_MOUNT_NAMESPACE") == nullptr) {
    if (peers::run({"unshare", "-m", "true"}) != 0) {
      GTEST_SKIP() << "cannot make a private mount namespace here (unshare -m needs root)";
    }
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string output;
    // Private propagation keeps the mount out of the namespace that started it. The path is
    // resolved here because /proc/self/exe read inside env would name env, and the filter limits
    // the inner run to this one test.
    const int status = peers::run({"unshare", "-m", "--propagation", "private", "env",
                                   "YAZVIL_TEST_IN_MOUNT_NAMESPACE=1", fs::read_symlink("/proc/self/exe").string(),
                                   std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()},
                                  &output);
    // A skipped test also exits with 0, so the text has to be read to pass the skip on.
    if (output.find("[  SKIPPED ] 1 test") != std::string::npos) GTEST_SKIP() << output;
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    return;
  }
  const auto noexec = work.path / "noexec-tmp";
  fs::create_directories(noexec);
  if (::mount("tmpfs", noexec.c_str(), "tmpfs", MS_NOEXEC | MS_NOSUID | MS_NODEV, "size=8m,mode=1777") != 0) {
    GTEST_SKIP() << "cannot mount a noexec file system: " << std::strerror(errno);
  }
  // Declared after the mount, it runs on each way out, and before the fixture deletes work, which
  // would otherwise still hold a mounted file system.
  struct Unmount {
    fs::path at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{noexec};
  serve("pkg.zip", installerArchive());
  const auto signature = sign("pkg.zip");

  // The user's own folder, made where it is missing, private.
  auto c = config();
  c.tempFolder = noexec;
  // None of the three levels exists yet, so the service has to make them all; each is checked for
  // 0700 below.
  c.ownFolder = work.path / "cache" / "com.inkvale.yazvil" / "updates";
  const auto started = install("/files/pkg.zip", signature, c);
  EXPECT_TRUE(started->outcomes.empty()) << json(started->outcomes);
  EXPECT_EQ(platform.exits, std::vector<int>{0});
  ASSERT_TRUE(waitForFile(argsFile));
  const auto recorded = peers::readFile(argsFile);
  const auto folder = recorded.substr(recorded.rfind('\n', recorded.size() - 2) + 1);
  EXPECT_EQ(fs::path(folder.substr(0, folder.size() - 1)).parent_path(), c.ownFolder);
  for (const auto& folder : {c.ownFolder, c.ownFolder.parent_path(), c.ownFolder.parent_path().parent_path()}) {
    EXPECT_EQ(peers::modeOf(folder), 0700u) << folder;
  }
  EXPECT_TRUE(fs::is_empty(noexec));

  // No folder that may run programs: refused before anything is written.
  platform.exits.clear();
  // First no own folder at all, then one on the same noexec mount. The message names the second
  // folder only where one was set; with none, the nor from part is left out.
  for (const auto& own : {fs::path(), noexec / "own"}) {
    SCOPED_TRACE(own);
    c.ownFolder = own;
    const auto refused = install("/files/pkg.zip", signature, c);
    const auto expected = "cannot start the installer: programs may not run from " + noexec.string() +
                          (own.empty() ? "" : " nor from " + own.string()) + " (noexec)";
    EXPECT_EQ(failure(refused), expected);
    EXPECT_TRUE(platform.exits.empty());
  }
  // is_empty throws for a path that does not exist, so this also shows that the folder was made
  // before it was found unusable.
  EXPECT_TRUE(fs::is_empty(noexec / "own"));
}

TEST_F(UpdateService, APackagePastTheBoundFailsWithoutExhaustingMemory) {
  auto c = config();
  // 1 << 20 bytes is the 1 MiB in the message. A length announced in advance can be refused at
  // once, but /endless announces none, so the bytes have to be counted as they arrive.
  c.maxPackageBytes = 1 << 20;
  for (const char* route : {"/huge", "/endless"}) {  // with a 10 GB Content-Length, and with none
    SCOPED_TRACE(route);
    const auto responder = install(route, "c2ln", c);
    EXPECT_NE(failure(responder).find("larger than 1 MiB"), std::string::npos) << failure(responder);
    EXPECT_TRUE(fs::is_empty(temp));
  }
}
