// The HTTP client and the HTTP service against a loopback HTTPS server
// started by the test (Node's https, with a CA made by openssl at test
// time): what the page sends and gets back, any status as a response, the
// headers a page may not set, cancelling over the bridge, stalled requests
// that hold up nothing else, the time limit, a body cut short or without a
// length, and the bound on the body.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "fakes.h"
#include "peers.h"
#include "service_groups.h"
#include "yazvil/http_client.h"
#include "yazvil/http_fetch.h"

using nlohmann::json;
using namespace std::chrono_literals;

namespace {

struct HttpService : ::testing::Test {
  peers::HttpsServer server;
  FakePlatform platform;
  QueueMainLoop loop;
  yazvil::WorkerPool workers{2};
  yazvil::Background background{loop, workers};
  yazvil::TransferEngine transfers;  // stops before the loop its answers go to
  yazvil::Services services{"main",
                            {yazvil::httpService(background, transfers,
                                                 {"127.0.0.1:" + std::to_string(server.port), server.caFile()}),
                             yazvil::updateService(platform, background, updateConfig())}};

  // An update check against the same server, which finds no update.
  yazvil::UpdateConfig updateConfig() {
    yazvil::UpdateConfig c;
    c.endpoint = server.url("/status/204");
    c.target = yazvil::kLinuxTarget;
    c.product = "Yazvil";
    c.currentVersion = "1.1.0";
    c.caFile = server.caFile();
    return c;
  }

  std::shared_ptr<RecordingResponder> send(const json& request, std::chrono::milliseconds timeout = 30s) {
    return sendRequest(services, loop, request, timeout);
  }
  json fetch(json args) {
    const auto responder = send({{"op", "fetch"}, {"args", std::move(args)}});
    return responder->outcomes.empty() ? json{{"ok", "no answer in time"}} : responder->outcomes.front();
  }
};

}  // namespace

TEST_F(HttpService, SendsWhatThePageGaveAndAnswersTheResponse) {
  const auto outcome = fetch({{"url", server.url("/echo?status=201")},
                              {"method", "post"},
                              {"headers",
                               {{"Content-Type", "application/json; charset=utf-8"},
                                {"User-Agent", "Yazvil/1.1.0 Desktop"},
                                {"X-Custom", "  kept  "}}},
                              {"body", R"({"message":"سالام"})"}});
  ASSERT_EQ(outcome["ok"], true) << outcome;
  const auto& response = outcome["value"];
  EXPECT_EQ(response["status"], 201);
  EXPECT_EQ(response["statusText"], "Created");
  EXPECT_EQ(response["ok"], true);
  EXPECT_EQ(response["headers"]["content-type"], "application/json");
  EXPECT_EQ(response["headers"]["set-cookie"], "a=1, b=2");
  const auto echo = json::parse(response["body"].get<std::string>());
  EXPECT_EQ(echo["method"], "POST");
  EXPECT_EQ(echo["body"], R"({"message":"سالام"})");
  EXPECT_EQ(echo["headers"]["content-type"], "application/json; charset=utf-8");
  EXPECT_EQ(echo["headers"]["user-agent"], "Yazvil/1.1.0 Desktop");
  EXPECT_EQ(echo["headers"]["x-custom"], "kept");
  EXPECT_EQ(echo["headers"]["accept"], "*/*");  // the host's default
}

TEST_F(HttpService, HeadersAPageMayNotSetAreDroppedAndDefaultsFillTheRest) {
  const auto outcome = fetch({{"url", server.url("/echo")},
                              {"headers", json::array({json::array({"Cookie", "session=1"}),
                                                       json::array({"Host", "evil.example"}),
                                                       json::array({"Origin", "https://evil.example"}),
                                                       json::array({"Sec-Fetch-Site", "none"}),
                                                       json::array({"Proxy-Authorization", "x"}),
                                                       json::array({"Content-Length", "999"}),
                                                       json::array({"X-HTTP-Method-Override", "GET, TRACE"}),
                                                       json::array({"X-HTTP-Method", "PATCH"}),
                                                       json::array({"Accept", "text/plain"})})}});
  ASSERT_EQ(outcome["ok"], true) << outcome;
  const auto echo = json::parse(outcome["value"]["body"].get<std::string>());
  const auto& headers = echo["headers"];
  EXPECT_EQ(echo["method"], "GET");
  for (const char* dropped : {"cookie", "origin", "sec-fetch-site", "proxy-authorization", "x-http-method-override"}) {
    EXPECT_FALSE(headers.contains(dropped)) << dropped;
  }
  EXPECT_EQ(headers["host"], "127.0.0.1:" + std::to_string(server.port));
  EXPECT_EQ(headers["x-http-method"], "PATCH");
  EXPECT_EQ(headers["accept"], "text/plain");
  EXPECT_EQ(headers["user-agent"], "Yazvil/1.1.0");
}

TEST_F(HttpService, AnyStatusIsAResponseWithOkFalseOutside2xx) {
  for (const int status : {404, 500, 302}) {
    const auto outcome = fetch({{"url", server.url("/status/" + std::to_string(status))}});
    ASSERT_EQ(outcome["ok"], true) << outcome;
    EXPECT_EQ(outcome["value"]["status"], status);
    EXPECT_EQ(outcome["value"]["ok"], false);
    EXPECT_EQ(outcome["value"]["body"], "status " + std::to_string(status));  // redirects are not followed
  }
}

TEST_F(HttpService, RequestsAPageMayNotSendFailBeforeAnythingIsSent) {
  const std::pair<json, const char*> cases[] = {
      {{{"url", "https://127.0.0.1:1/echo"}}, "not permitted"},
      {{{"url", "http://127.0.0.1:" + std::to_string(server.port) + "/echo"}}, "not permitted"},
      {{{"url", server.url("/echo")}, {"method", "TRACE"}}, "method TRACE is not allowed"},
      {{{"url", server.url("/echo")}, {"method", "GET POST"}}, "invalid method"},
      {{{"url", server.url("/echo")}, {"headers", {{"X-A", "1\r\nX-Injected: 1"}}}}, "invalid value for header X-A"},
      {{{"url", server.url("/echo")}, {"headers", {{"Bad Name", "1"}}}}, "invalid header name"},
      {{{"url", server.url("/echo")}, {"headers", {{"X-A", 1}}}}, "is not text"},
      {{{"url", server.url("/echo")}, {"body", "x"}}, "a GET request cannot have a body"},
      {{{"url", server.url("/echo")}, {"method", "POST"}, {"body", 5}}, "the body is not text"},
  };
  for (const auto& [args, message] : cases) {
    const auto outcome = fetch(args);
    ASSERT_EQ(outcome["ok"], false) << args;
    EXPECT_NE(outcome["error"].get<std::string>().find(message), std::string::npos) << outcome;
  }
}

TEST_F(HttpService, CancelFetchStopsTheTransferOverTheBridge) {
  auto responder = std::make_shared<RecordingResponder>();
  services.handle("main", "yazvil://app/",
                  json{{"id", 1}, {"op", "fetch"}, {"args", {{"url", server.url("/slow")}, {"cancelId", "f1"}}}}.dump(),
                  responder);
  // A second request with the same id is refused while the first runs.
  const auto twin = send({{"op", "fetch"}, {"args", {{"url", server.url("/slow")}, {"cancelId", "f1"}}}});
  EXPECT_NE(twin->outcomes.at(0)["error"].get<std::string>().find("is running"), std::string::npos);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(send({{"op", "cancelFetch"}, {"args", {{"cancelId", "f1"}}}})->outcomes.at(0)["value"], true);
  ASSERT_TRUE(loop.runUntil([&] { return responder->finished(); }, 10s));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);  // about a second, on a loaded machine more
  EXPECT_EQ(responder->outcomes.at(0), (json{{"ok", false}, {"error", "request cancelled"}}));
  // Nothing left to cancel: the id is free again.
  EXPECT_EQ(send({{"op", "cancelFetch"}, {"args", {{"cancelId", "f1"}}}})->outcomes.at(0)["value"], false);
}

TEST_F(HttpService, StalledRequestsHoldUpNothingElse) {
  // More requests than there are workers, to a route that never answers.
  std::vector<std::shared_ptr<RecordingResponder>> stalled;
  for (int i = 0; i < 6; ++i) {
    stalled.push_back(std::make_shared<RecordingResponder>());
    services.handle("main", "yazvil://app/",
                    json{{"id", 100 + i},
                         {"op", "fetch"},
                         {"args", {{"url", server.url("/slow")}, {"cancelId", "stalled-" + std::to_string(i)}}}}
                        .dump(),
                    stalled.back());
  }
  // Another request of the page, and the update check, answer at once all the same.
  const auto started = std::chrono::steady_clock::now();
  const auto echo = send({{"op", "fetch"}, {"args", {{"url", server.url("/echo")}}}}, 5s);
  ASSERT_EQ(echo->outcomes.size(), 1u) << "the page's request waited behind the stalled ones";
  EXPECT_EQ(echo->outcomes[0]["value"]["status"], 200);
  const auto check = send({{"op", "check"}, {"args", {{"timeout", 20000}}}}, 5s);
  ASSERT_EQ(check->outcomes.size(), 1u) << "the update check waited behind the stalled requests";
  EXPECT_EQ(check->outcomes[0], (json{{"ok", true}, {"value", nullptr}}));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  for (const auto& responder : stalled) EXPECT_FALSE(responder->finished());
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(send({{"op", "cancelFetch"}, {"args", {{"cancelId", "stalled-" + std::to_string(i)}}}})
                  ->outcomes.at(0)["value"],
              true);
  }
  ASSERT_TRUE(loop.runUntil(
      [&] { return std::all_of(stalled.begin(), stalled.end(), [](auto& r) { return r->finished(); }); }, 10s));
  for (const auto& responder : stalled) {
    EXPECT_EQ(responder->outcomes.at(0), (json{{"ok", false}, {"error", "request cancelled"}}));
  }
}

// A main loop that runs each task at once on the thread that posts it, so
// the page hears an answer the very moment it is sent.
struct ImmediateLoop : yazvil::MainLoop {
  void post(Task task) override { task(); }
};

// A responder that does something the moment its outcome reaches the page.
struct ThenResponder : RecordingResponder {
  std::function<void()> then;

 protected:
  void sendOutcome(const std::string& text) override {
    RecordingResponder::sendOutcome(text);
    if (then) std::exchange(then, nullptr)();
  }
};

TEST(HttpServiceIds, ACancelIdIsFreeTheMomentItsRequestIsAnswered) {
  peers::HttpsServer server;
  ImmediateLoop loop;
  yazvil::WorkerPool workers{1};
  yazvil::Background background{loop, workers};
  yazvil::TransferEngine transfers;
  yazvil::Services services{
      "main",
      {yazvil::httpService(background, transfers, {"127.0.0.1:" + std::to_string(server.port), server.caFile()})}};
  const auto fetch = [&](int id, const std::shared_ptr<RecordingResponder>& responder) {
    services.handle(
        "main", "yazvil://app/",
        json{{"id", id}, {"op", "fetch"}, {"args", {{"url", server.url("/status/204")}, {"cancelId", 7}}}}.dump(),
        responder);
  };
  std::mutex mutex;
  std::condition_variable answered;
  bool done = false;
  auto second = std::make_shared<ThenResponder>();
  second->then = [&] {
    std::lock_guard lock(mutex);
    done = true;
    answered.notify_all();
  };
  // The page names its next request with the same id as soon as it has the
  // answer to the first.
  auto first = std::make_shared<ThenResponder>();
  first->then = [&] { fetch(2, second); };
  fetch(1, first);
  std::unique_lock lock(mutex);
  ASSERT_TRUE(answered.wait_for(lock, 20s, [&] { return done; }));
  EXPECT_EQ(first->outcomes.at(0)["value"]["status"], 204);
  EXPECT_EQ(second->outcomes.at(0)["ok"], true) << second->outcomes.at(0);
}

TEST_F(HttpService, ABodyPastTheBoundFailsCleanly) {
  // Announced as 10 GB: refused before the body is read. (A body without a
  // length is cut at the bound as it comes: update_service_test.cpp.)
  const auto outcome = fetch({{"url", server.url("/huge")}});
  ASSERT_EQ(outcome["ok"], false);
  EXPECT_NE(outcome["error"].get<std::string>().find("larger than 16 MiB"), std::string::npos) << outcome;
}

TEST(HttpClient, TrustsOnlyItsCaAndGivesUpAtTheTimeLimit) {
  peers::HttpsServer server;
  yazvil::HttpRequest request;
  request.url = server.url("/status/200");
  // The system's trust store does not know the test CA.
  EXPECT_THROW(yazvil::httpRequest({}, request), yazvil::HttpError);
  EXPECT_EQ(yazvil::httpRequest({server.caFile(), ""}, request).status, 200);

  request.url = server.url("/slow");
  request.timeout = 300ms;
  const auto started = std::chrono::steady_clock::now();
  try {
    yazvil::httpRequest({server.caFile(), ""}, request);
    ADD_FAILURE() << "no time limit";
  } catch (const yazvil::HttpError& e) {
    // The limit can run out in the TLS handshake ("SSL connection timeout")
    // on a loaded machine, or while waiting for the body ("timed out").
    const std::string what = e.what();
    EXPECT_TRUE(what.find("timed out") != std::string::npos || what.find("timeout") != std::string::npos) << what;
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
}

TEST(TransferEngine, ClosingEndsTheTransfersStillRunning) {
  peers::HttpsServer server;
  std::mutex mutex;
  std::vector<std::string> failures;
  {
    yazvil::TransferEngine engine;
    for (int i = 0; i < 3; ++i) {
      yazvil::HttpRequest request;
      request.url = server.url("/slow");
      engine.start({server.caFile(), ""}, request, {},
                   [&](yazvil::HttpResponse, std::exception_ptr failure) {
                     std::lock_guard lock(mutex);
                     try {
                       if (failure) std::rethrow_exception(failure);
                       failures.push_back("(answered)");
                     } catch (const yazvil::HttpError& e) {
                       failures.push_back(e.what());
                     }
                   });
    }
    std::this_thread::sleep_for(200ms);  // under way, waiting on the server
  }
  EXPECT_EQ(failures, std::vector<std::string>(3, "request cancelled"));
}

TEST(HttpClient, ChunksWithAndWithoutALengthAndABodyCutShort) {
  peers::HttpsServer server;
  const std::string body(300000, 'b');
  peers::writeFile(server.files / "body.bin", body);
  for (const char* route : {"/files/body.bin", "/chunked/body.bin", "/redirect/files/body.bin"}) {
    SCOPED_TRACE(route);
    yazvil::HttpRequest request;
    request.url = server.url(route);
    request.followRedirects = true;
    std::size_t sum = 0;
    std::optional<std::uint64_t> length;
    const auto response = yazvil::httpRequest(
        {server.caFile(), ""}, request,
        {{}, [&](const yazvil::HttpResponse& head, std::span<const std::uint8_t> chunk) {
           length = head.contentLength;
           sum += chunk.size();
         }});
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(sum, body.size());
    EXPECT_EQ(length, std::string(route) == "/chunked/body.bin" ? std::nullopt : std::optional<std::uint64_t>(sum));
  }
  yazvil::HttpRequest cut;
  cut.url = server.url("/cut/body.bin");
  EXPECT_THROW(yazvil::httpRequest({server.caFile(), ""}, cut), yazvil::HttpError);
}

TEST_F(HttpService, FeedbackHostNamesTheOneHostInScope) {
  EXPECT_EQ(send({{"op", "feedbackHost"}})->outcomes.at(0)["value"], "127.0.0.1:" + std::to_string(server.port));
  yazvil::Services none{"main", {yazvil::httpService(background, transfers, {"", ""})}};
  EXPECT_EQ(sendRequest(none, loop, {{"op", "feedbackHost"}})->outcomes.at(0)["value"], nullptr);
}
