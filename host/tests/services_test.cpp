// The services of the window `main`: each group's operations with their
// grants, the permission set derived from them, and requests as the bridge
// hands them over, from the page's own origin or another.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>

#include "fakes.h"
#include "temp_dir.h"
#include "service_groups.h"
#include "yazvil/page_scripts.h"
#include "yazvil/services.h"

using nlohmann::json;

namespace {

// The origin from which the services answer; the tests pass other pages to see them refused.
constexpr const char* kOwnPage = "yazvil://app/";

// An update host and its key, as a maker's build names them.
yazvil::UpdateConfig withUpdates() {
  // Both fields have to be filled for the update operations to be granted. A test below clears the
  // key alone and they disappear.
  yazvil::UpdateConfig config;
  config.endpoint = "https://updates.example/yazvil/latest.json";
  config.publicKey = "a2V5";
  return config;
}

// The main window's services over a fake platform; `update` empty: a build
// that names no update host.
struct MainWindow {
  // The services are built from the members above them, so they have to stay last. Members are
  // built in the order of declaration, whatever the order of the initializer list.
  FakePlatform platform;
  QueueMainLoop loop;
  yazvil::WorkerPool workers{1};
  yazvil::Background background{loop, workers};
  yazvil::TransferEngine transfers;
  yazvil::Services services;
  // By default a test gets a portable copy with updates, so check, downloadAndInstall and close
  // are there unless a test passes another configuration or kind.
  explicit MainWindow(std::string feedbackHost, yazvil::UpdateConfig update = withUpdates(),
                      yazvil::InstallKind kind = yazvil::InstallKind::Portable)
      : platform(kind),
        services("main", yazvil::mainWindowServices(
                             {platform, background, transfers, {std::move(feedbackHost), ""}, std::move(update), {}})) {}
};

// The window lives just until the end of the return statement, so the caller gets a permission set
// by value and no reference into it.
yazvil::PermissionSet mainWindowPermissions(std::string feedbackHost) {
  return MainWindow(std::move(feedbackHost)).services.permissions();
}

struct ServicesTest : ::testing::Test {
  // Has to stand before the two references below, which are bound to its members. The empty text
  // means that there is no feedback host.
  MainWindow host{""};
  FakePlatform& platform = host.platform;
  yazvil::Services& services = host.services;

  // Sends one raw request and returns its outcome, or null if there was none. The main loop is not
  // run, so this suits operations that answer inside handle(); null also marks a relaunch or exit
  // that went ahead.
  json call(const std::string& request, const char* page = kOwnPage, const char* window = "main") {
    auto responder = std::make_shared<RecordingResponder>();
    services.handle(window, page, request, responder);
    // A request may be left without an outcome but must not get two.
    EXPECT_LE(responder->outcomes.size(), 1u);
    return responder->outcomes.empty() ? json() : responder->outcomes.front();
  }
};

}  // namespace

TEST(PermissionSet, MainWindowGrants) {
  const auto set = mainWindowPermissions("feedback.example");
  const std::string web = "https://example.org/", feedback = "https://feedback.example/api/app-feedback";
  // These operations take no address, so null is passed for it. From check, nullopt means
  // permitted and a text is the reason for a refusal.
  for (const char* op :
       {"getVersion", "is_portable", "relaunch", "exit", "check", "downloadAndInstall", "close", "cancelFetch",
        "feedbackHost"}) {
    EXPECT_EQ(set.check("main", op, nullptr), std::nullopt) << op;
  }
  EXPECT_EQ(set.check("main", "openUrl", &web), std::nullopt);
  EXPECT_EQ(set.check("main", "fetch", &feedback), std::nullopt);
  // Refusals name the operation or the address.
  const std::string plain = "http://feedback.example/api", other = "https://other.example/api";
  // The right host over http is refused as well: the grant covers the scheme, not the host alone.
  EXPECT_NE(set.check("main", "fetch", &plain)->find(plain), std::string::npos);
  EXPECT_NE(set.check("main", "fetch", &other)->find(other), std::string::npos);
  // openUrl is bound to addresses, so asking without one is a refusal and not a free pass.
  EXPECT_NE(set.check("main", "openUrl", nullptr)->find("needs an address"), std::string::npos);
  EXPECT_NE(set.check("main", "spawnShell", nullptr)->find("spawnShell"), std::string::npos);
  // getVersion is granted to the window main; the same question for another window is refused.
  EXPECT_TRUE(set.check("settings", "getVersion", nullptr).has_value());
}

TEST(PermissionSet, WithoutAFeedbackHostTheHttpServiceReachesNothing) {
  const auto set = mainWindowPermissions("");
  const std::string url = "https://example.org/";
  // fetch is still a known operation here, but no address is permitted to it.
  EXPECT_TRUE(set.check("main", "fetch", &url).has_value());
}

TEST_F(ServicesTest, GetVersionAnswers110) {
  // The expected text has to change together with the program's version.
  EXPECT_EQ(call(R"({"op":"getVersion"})"), (json{{"ok", true}, {"value", "1.1.0"}}));
}

// Only a bare copy is portable; a system copy is installed, though not by
// the program's own installer.
TEST(MainWindowServices, AnswerHowThisCopyWasInstalled) {
  using Kind = yazvil::InstallKind;
  const struct {
    Kind kind;
    const char* name;
    bool portable;
  } cases[] = {{Kind::Installer, "installer", false}, {Kind::Portable, "portable", true}, {Kind::System, "system", false}};
  for (const auto& c : cases) {
    MainWindow host("", withUpdates(), c.kind);
    // Asks one operation without arguments. at(0) throws if the answer did not come inside
    // handle(), which fails the test instead of reading past the end.
    const auto ask = [&](const char* op) {
      auto responder = std::make_shared<RecordingResponder>();
      host.services.handle("main", kOwnPage, json{{"op", op}}.dump(), responder);
      return responder->outcomes.at(0);
    };
    EXPECT_EQ(ask("is_portable"), (json{{"ok", true}, {"value", c.portable}})) << c.name;
    EXPECT_EQ(ask("installKind"), (json{{"ok", true}, {"value", c.name}})) << c.name;
  }
}

TEST_F(ServicesTest, OpenUrlHandsThePermittedAddressOn) {
  // Mixed capitals, a query and a fragment: the scheme is made small, while the host keeps its
  // capital E and the rest passes through unchanged.
  const auto outcome = call(R"({"op":"openUrl","args":{"url":"HTTPS://Example.org/a?b=1#c"}})");
  EXPECT_EQ(outcome, (json{{"ok", true}, {"value", nullptr}}));
  ASSERT_EQ(platform.opened.size(), 1u);
  EXPECT_EQ(platform.opened[0], "https://Example.org/a?b=1#c");  // scheme normalised by the parser
  call(R"({"op":"openUrl","args":{"url":"mailto:someone@example.org"}})");
  EXPECT_EQ(platform.opened.back(), "mailto:someone@example.org");
  // The mail program gets the address and the text, never a file to attach.
  call(R"({"op":"openUrl","args":{"url":"mailto:someone@example.org?attach=/home/me/notes&subject=Hi"}})");
  EXPECT_EQ(platform.opened.back(), "mailto:someone@example.org?subject=Hi");
}

TEST_F(ServicesTest, OpenUrlFailureOfTheHandlerIsReported) {
  // The address itself is permitted, so the request gets as far as the platform, whose error must
  // come back in the answer.
  platform.openError = "no handler";
  const auto outcome = call(R"({"op":"openUrl","args":{"url":"https://example.org/"}})");
  EXPECT_EQ(outcome["ok"], false);
  EXPECT_NE(outcome["error"].get<std::string>().find("no handler"), std::string::npos);
}

TEST_F(ServicesTest, RefusedAddressesFailNamingTheAddressAndRunNothing) {
  // Other schemes, text that is no address, a space in the host, and a backslash before the @,
  // which some parsers read as the end of the host and others as part of the user name. The app's
  // own address is refused here too.
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.org/", "not an address",
                          "yazvil://app/index.html", "https://exa mple.org/",
                          "https://evil.example\\@example.org/x", "https:///%39"}) {
    const auto outcome = call(json{{"op", "openUrl"}, {"args", {{"url", url}}}}.dump());
    EXPECT_EQ(outcome["ok"], false) << url;
    // The error has to hold the address just as it was sent, not a normalised form.
    EXPECT_NE(outcome["error"].get<std::string>().find(url), std::string::npos) << outcome;
  }
  // Checked once after the loop, since the fake keeps each address it was asked to open.
  EXPECT_TRUE(platform.opened.empty());
}

TEST_F(ServicesTest, BadRequestsFailCleanly) {
  // Each request stands beside a part of the error it must give. For the exit code, 1e12 is read
  // from JSON as a floating-point number and so is not an integer, while 99999999999 is an integer
  // but too large for a 32-bit int.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"op":"launchMissiles"})", "unknown operation launchMissiles"},
      {R"({"op":"openUrl"})", "missing text argument url"},
      {R"({"op":"openUrl","args":{"url":42}})", "missing text argument url"},
      {R"({"op":"exit","args":{"code":"1"}})", "not an integer"},
      {R"({"op":"exit","args":{"code":1e12}})", "not an integer"},
      {R"({"op":"exit","args":{"code":99999999999}})", "out of range"},
      {R"({"op":"fetch","args":{"url":"https://example.org/"}})", "https://example.org/"},
      {R"({"op":"download"})", "unknown operation download"},
      {R"({"op":"downloadAndInstall","args":{"rid":7}})", "unknown update handle"},
      {R"({"op":"check","args":{"timeout":0}})", "timeout out of range"},
      {R"({"op":"offers"})", "missing text argument op"},
      {"{nope", "not valid JSON"},
  };
  for (const auto& [request, message] : cases) {
    const auto outcome = call(request);
    // ASSERT stops the test here, because a successful answer has no error text for the next line
    // to read.
    ASSERT_EQ(outcome["ok"], false) << request;
    EXPECT_NE(outcome["error"].get<std::string>().find(message), std::string::npos) << outcome;
  }
  // The three exit requests with a bad code must not end the program with some default code
  // instead.
  EXPECT_TRUE(platform.exits.empty());
}

TEST_F(ServicesTest, ProcessServiceRelaunchesAndExitsWithTheCode) {
  EXPECT_TRUE(call(R"({"op":"relaunch"})").is_null());  // the process ends: no outcome
  EXPECT_EQ(platform.relaunches, 1);
  // Each case needs a window of its own, as the one of the fixture has already relaunched and
  // would refuse an exit. A missing code counts as 0.
  for (const auto& [request, code] : {std::pair{R"({"op":"exit"})", 0}, {R"({"op":"exit","args":{"code":3}})", 3}}) {
    MainWindow other("");
    auto responder = std::make_shared<RecordingResponder>();
    other.services.handle("main", kOwnPage, request, responder);
    EXPECT_EQ(other.platform.exits, std::vector<int>{code});
    EXPECT_TRUE(responder->outcomes.empty());
  }
}

TEST_F(ServicesTest, ARelaunchThatCannotStartTheNewCopyFailsAndMayBeTriedAgain) {
  platform.relaunchError = "no such file";
  const auto outcome = call(R"({"op":"relaunch"})");
  EXPECT_EQ(outcome["ok"], false);
  EXPECT_NE(outcome["error"].get<std::string>().find("no such file"), std::string::npos);
  // The next relaunch can succeed. It goes ahead because the failed one did not leave the program
  // marked as ending.
  platform.relaunchError.reset();
  EXPECT_TRUE(call(R"({"op":"relaunch"})").is_null());
  // The fake counts attempts, so the 2 is the failed relaunch and the one that worked.
  EXPECT_EQ(platform.relaunches, 2);
}

// Once the program is ending, nothing starts another copy or ends it again:
// a page that asks ten times, or asks on every start, starts one copy at most.
TEST(ProcessService, OnceEndingRelaunchAndExitAreRefused) {
  const std::vector<std::vector<const char*>> sequences = {
      {"relaunch", "relaunch", "relaunch", "relaunch", "relaunch", "relaunch", "relaunch", "relaunch", "relaunch",
       "relaunch"},
      {"relaunch", "exit"},
      {"exit", "relaunch", "exit"},
  };
  for (const auto& sequence : sequences) {
    // A new window for each sequence, so that its first request meets a program that is not yet
    // ending.
    MainWindow host("");
    std::vector<json> outcomes;
    for (const char* op : sequence) {
      auto responder = std::make_shared<RecordingResponder>();
      host.services.handle("main", kOwnPage, json{{"op", op}}.dump(), responder);
      outcomes.push_back(responder->outcomes.empty() ? json() : responder->outcomes.front());
    }
    // Relaunches and exits are added together: whichever comes first is carried out, and nothing
    // after it reaches the platform. For exit, relaunch, exit that gives 0 + 1.
    EXPECT_EQ(host.platform.relaunches + static_cast<int>(host.platform.exits.size()), 1) << sequence[0];
    EXPECT_TRUE(outcomes[0].is_null());
    // Starts at 1, as the first request has no outcome. Each later one is answered with an error,
    // so the page is not left waiting.
    for (std::size_t i = 1; i < outcomes.size(); ++i) {
      EXPECT_EQ(outcomes[i]["ok"], false) << sequence[i];
      EXPECT_NE(outcomes[i]["error"].get<std::string>().find("ending"), std::string::npos) << outcomes[i];
    }
  }
}

TEST_F(ServicesTest, OtherOriginsAndWindowsGetNothing) {
  // The list includes the app's own scheme with another host, so matching the scheme alone is not
  // enough. The address asked for is one that openUrl permits, which leaves the page as the reason
  // for the refusal.
  for (const char* page : {"http://127.0.0.1:8000/", "https://example.org/", "yazvil://evil/", "about:blank", ""}) {
    const auto outcome = call(R"({"op":"openUrl","args":{"url":"https://example.org/"}})", page);
    EXPECT_EQ(outcome["ok"], false) << page;
    EXPECT_EQ(call(R"({"op":"exit"})", page)["ok"], false) << page;
  }
  // The right page in the wrong window is refused as well.
  EXPECT_EQ(call(R"({"op":"getVersion"})", kOwnPage, "second")["ok"], false);
  EXPECT_TRUE(platform.opened.empty());
  EXPECT_TRUE(platform.exits.empty());
}

// The permission set is the grants of the registered operations, nothing
// more; an operation answers only where its group gave it a handler.
TEST(MainWindowServices, GrantsAndHandlersAgree) {
  MainWindow host("feedback.example");
  const auto& set = host.services.permissions();
  EXPECT_EQ(set.window(), "main");
  // Two sets built from two sources, the grants and the handlers, so that an operation found in
  // just one of them shows up as a difference.
  std::set<std::string> granted, offered;
  for (const auto& [operation, scope] : set.grants()) {
    granted.insert(operation);
    if (host.services.offers(operation)) offered.insert(operation);
  }
  // Has to be extended when a group gains an operation. The two progress file operations are
  // absent because this window is built without the desktop's dialogs.
  const std::set<std::string> handled{"getVersion", "openUrl",          "is_portable", "installKind", "relaunch", "exit",
                                      "fetch",      "cancelFetch", "check",       "downloadAndInstall", "close",
                                      "feedbackHost", "storageStatus", "offers"};
  EXPECT_EQ(offered, handled);
  EXPECT_EQ(granted, handled);
  // The scoped operations read their address from the argument their
  // handler reads.
  EXPECT_STREQ(set.grants().at("openUrl").addressArg, "url");
  EXPECT_STREQ(set.grants().at("fetch").addressArg, "url");
}

// The page asks what this build answers before it offers it: an operation
// granted without a handler is not offered.
TEST(MainWindowServices, OffersAnswersWhatThisBuildAnswers) {
  MainWindow host("");
  const auto offers = [&](const char* op) {
    auto responder = std::make_shared<RecordingResponder>();
    host.services.handle("main", kOwnPage, json{{"op", "offers"}, {"args", {{"op", op}}}}.dump(), responder);
    return responder->outcomes.at(0);
  };
  // fetch is offered even though no feedback host is named: offers tells whether there is a
  // handler, not which addresses are permitted.
  for (const char* op : {"check", "getVersion", "fetch", "offers"}) EXPECT_EQ(offers(op), (json{{"ok", true}, {"value", true}})) << op;
  // An unknown or empty name is answered with false and not with an error, so the page can ask
  // about an operation that this build does not know.
  for (const char* op : {"download", "install", "launchMissiles", ""}) EXPECT_EQ(offers(op)["value"], false) << op;
}

// A build that names no update host, or names one without the key that
// checks its packages, grants no update operation: nothing can reach the
// network for updates, and the page learns there is no check. Nor does a
// copy the package manager installed, whatever its build names: updates
// come from the system.
TEST(MainWindowServices, WithoutAnUpdateHostOrKeyOrAsASystemCopyNothingOfTheUpdateService) {
  yazvil::UpdateConfig keyless = withUpdates();
  keyless.publicKey.clear();
  // Each case takes away one condition: the whole update configuration, the key alone, or a kind
  // of install that may update itself. The third has both host and key and must still offer
  // nothing.
  const std::pair<yazvil::UpdateConfig, yazvil::InstallKind> cases[] = {
      {yazvil::UpdateConfig{}, yazvil::InstallKind::Portable},
      {keyless, yazvil::InstallKind::Installer},
      {withUpdates(), yazvil::InstallKind::System}};
  for (const auto& [config, kind] : cases) {
    MainWindow host("", config, kind);
    for (const char* op : {"check", "downloadAndInstall", "close"}) {
      EXPECT_FALSE(host.services.permissions().grants().contains(op)) << op;
      auto responder = std::make_shared<RecordingResponder>();
      // The timeout is a valid one, so the error cannot come from the range check that refuses 0.
      // The answer must be the same as for a name that was never registered.
      host.services.handle("main", kOwnPage, json{{"op", op}, {"args", {{"timeout", 1000}}}}.dump(), responder);
      EXPECT_EQ(responder->outcomes.at(0)["error"], std::string("unknown operation ") + op);
    }
    auto responder = std::make_shared<RecordingResponder>();
    host.services.handle("main", kOwnPage, R"({"op":"offers","args":{"op":"check"}})", responder);
    EXPECT_EQ(responder->outcomes.at(0), (json{{"ok", true}, {"value", false}}));
    // The other services are not affected by the missing updates.
    EXPECT_TRUE(host.services.offers("getVersion"));
  }
}

TEST(MainWindowServices, BringTheLinkInterceptionScriptOnce) {
  MainWindow host("");
  // Compared as a whole list, so a second copy of the script fails the test, and so does a script
  // added by another group.
  EXPECT_EQ(host.services.pageScripts(), std::vector<std::string_view>{yazvil::page::kLinkInterception});
}

// A scoped handler never sees the raw text, only the form that was checked.
TEST(Services, AScopedHandlerGetsTheCheckedAddress) {
  // Filled by the handler through a reference, so it is declared before the services that hold the
  // handler.
  std::vector<std::string> seen;
  yazvil::ServiceGroup group{{{"visit", yazvil::Scope::addresses("url", {yazvil::UrlPattern("https://*")}),
                               [&seen](const json& args, const std::shared_ptr<yazvil::Responder>& r) {
                                 seen.push_back(args.at("url").get<std::string>());
                                 r->succeed(nullptr);
                               }}},
                             {}};
  yazvil::Services services("main", {std::move(group)});
  services.handle("main", kOwnPage, R"({"op":"visit","args":{"url":"HTTPS://Example.org/a/../b"}})",
                  std::make_shared<RecordingResponder>());
  // The dot segments are resolved, so /a/../b arrives as /b, and the scheme is in small letters.
  // What the handler uses is therefore what the pattern was matched against.
  EXPECT_EQ(seen, std::vector<std::string>{"https://Example.org/b"});
}

// The storage check runs on a worker and answers on the main loop.
TEST(StorageService, TellsThePageWhetherProgressCanBeSaved) {
  TempDir dir;
  // A folder below a plain file cannot be created whatever the user's rights, so this case also
  // fails as it should when the tests run as root.
  std::ofstream(dir.path / "blocked") << "a file where a folder should be";
  // Folders to check and the answer expected. In the second case the first folder is usable, so
  // the answer has to name the second as the one with the problem.
  const std::pair<std::vector<std::filesystem::path>, json> cases[] = {
      {{dir.path / "profile", dir.path / "profile" / "webkit"}, {{"writable", true}}},
      {{dir.path / "profile", dir.path / "blocked" / "webkit"},
       {{"writable", false}, {"problem", "unusable"}, {"folder", (dir.path / "blocked" / "webkit").string()}}},
  };
  for (const auto& [folders, expected] : cases) {
    QueueMainLoop loop;
    yazvil::WorkerPool workers(1);
    yazvil::Background background(loop, workers);
    yazvil::TransferEngine transfers;
    FakePlatform platform;
    yazvil::Services services("main", yazvil::mainWindowServices({platform, background, transfers, {}, {}, folders}));
    auto responder = std::make_shared<RecordingResponder>();
    services.handle("main", kOwnPage, R"({"op":"storageStatus"})", responder);
    // The worker's answer is delivered by the main loop, so the loop has to run before there is an
    // outcome to read.
    ASSERT_TRUE(loop.runUntil([&] { return !responder->outcomes.empty(); }));
    auto value = responder->outcomes[0]["value"];
    // The detail is left out of the comparison. Erasing a key that is absent does nothing, so the
    // writable case can pass through here too.
    value.erase("detail");
    EXPECT_EQ(value, expected);
  }
}

TEST(Services, AnOperationRegisteredTwiceIsRefused) {
  const auto answer = [](const json&, const std::shared_ptr<yazvil::Responder>& r) { r->succeed(nullptr); };
  // Makes a new group on each call, with a getVersion that clashes with the one of
  // versionService().
  const auto group = [&] { return yazvil::ServiceGroup{{{"getVersion", yazvil::Scope::none(), answer}}, {}}; };
  // The clash is found while the services are being built, so a program with two handlers for one
  // name does not start answering requests.
  EXPECT_THROW(yazvil::Services("main", {yazvil::versionService(), group()}), std::invalid_argument);
  // A grant with nothing to answer it is refused too.
  EXPECT_THROW(yazvil::Services("main", {yazvil::ServiceGroup{{{"install", yazvil::Scope::none(), nullptr}}, {}}}),
               std::invalid_argument);
}

// A service whose work runs on a worker answers the page on the main loop,
// with its events first.
TEST(Services, WorkOnAWorkerAnswersThroughTheBridge) {
  QueueMainLoop loop;
  yazvil::WorkerPool workers(2);
  yazvil::Background background(loop, workers);
  yazvil::ServiceGroup slow{{{"slow", yazvil::Scope::none(),
                              [&background](const json& args, const std::shared_ptr<yazvil::Responder>& r) {
                                // n is copied out of the arguments before the work is handed to
                                // the worker, so the work holds no reference to args once the
                                // handler has returned.
                                background.run(r, [n = args.at("n").get<int>()](yazvil::WorkerReply& reply) {
                                  for (int i = 0; i < n; ++i) reply.event({{"event", "Progress"}, {"i", i}});
                                  reply.succeed(n);
                                });
                              }}},
                            {}};
  yazvil::Services services("main", {std::move(slow)});
  auto responder = std::make_shared<RecordingResponder>();
  services.handle("main", kOwnPage, R"({"id": 4, "op": "slow", "args": {"n": 3}})", responder);
  EXPECT_TRUE(responder->outcomes.empty());  // answered later, not inside handle()
  // Waits until the test holds the last reference to the responder, not just for an outcome. By
  // then nobody is left who could add another event or a second outcome, so the exact counts below
  // are final.
  ASSERT_TRUE(loop.runUntil([&] { return responder.use_count() == 1; }));
  // The id from the request is kept with the responder, which lets an answer given later be
  // matched to its request.
  EXPECT_EQ(responder->requestId(), 4);
  EXPECT_EQ(responder->outcomes, (std::vector<json>{{{"ok", true}, {"value", 3}}}));
  ASSERT_EQ(responder->events.size(), 3u);
  // With n = 3 the worker sends i = 0, 1 and 2, so the last event carries 2.
  EXPECT_EQ(responder->events[2], (json{{"event", "Progress"}, {"i", 2}}));
}
