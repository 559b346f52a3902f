#include <gtest/gtest.h>

#include <memory>

#include "fakes.h"
#include "yazvil/bridge.h"
#include "yazvil/services.h"

using nlohmann::json;

namespace {

std::string failureOf(std::string_view text) {
  auto decoded = yazvil::decodeRequest(text);
  const auto* error = std::get_if<yazvil::DecodeError>(&decoded);
  return error ? error->message : "";
}

constexpr const char* kOwnPage = "yazvil://app/";

struct ServicesTest : ::testing::Test {
  FakePlatform platform;
  yazvil::Services services{yazvil::mainWindowPermissions(""), platform};

  json call(const std::string& request, const char* page = kOwnPage, const char* window = "main") {
    auto responder = std::make_shared<RecordingResponder>();
    services.handle(window, page, request, responder);
    EXPECT_LE(responder->outcomes.size(), 1u);
    return responder->outcomes.empty() ? json() : responder->outcomes.front();
  }
};

}  // namespace

TEST(DecodeRequest, ReadsOperationIdAndArguments) {
  auto decoded = yazvil::decodeRequest(R"({"id": 7, "op": "openUrl", "args": {"url": "https://x/"}})");
  const auto& request = std::get<yazvil::Request>(decoded);
  EXPECT_EQ(request.id, 7);
  EXPECT_EQ(request.op, "openUrl");
  EXPECT_EQ(request.args.at("url"), "https://x/");
  // Absent or null arguments are an empty record.
  EXPECT_TRUE(std::get<yazvil::Request>(yazvil::decodeRequest(R"({"op":"getVersion"})")).args.empty());
  EXPECT_TRUE(std::get<yazvil::Request>(yazvil::decodeRequest(R"({"op":"x","args":null})")).args.is_object());
}

TEST(DecodeRequest, MalformedRequestsFailWithAMessage) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "not valid JSON"},
      {"{\"op\": \"getVersion\"", "not valid JSON"},
      {"\xff\xfe", "not valid JSON"},
      {"[1,2]", "not a JSON object"},
      {"\"getVersion\"", "not a JSON object"},
      {"{}", "names no operation"},
      {R"({"op": ""})", "names no operation"},
      {R"({"op": 5})", "names no operation"},
      {R"({"op": "x", "args": [1]})", "not a JSON object"},
      {R"({"op": "x", "args": "url"})", "not a JSON object"},
      {R"({"op": "x", "id": "1"})", "id is not an integer"},
      {R"({"op": "x", "id": 1.5})", "id is not an integer"},
  };
  for (const auto& [text, message] : cases) {
    EXPECT_NE(failureOf(text).find(message), std::string::npos) << text << " -> " << failureOf(text);
  }
}

TEST(DecodeRequest, OversizedAndDeeplyNestedRequestsFailWithoutParsing) {
  std::string big = R"({"op":"x","args":{"s":")" + std::string(yazvil::kMaxRequestBytes, 'a') + "\"}}";
  EXPECT_NE(failureOf(big).find("too large"), std::string::npos);
  const std::string deep = "{\"op\":\"x\",\"args\":" + std::string(200000, '[') + std::string(200000, ']') + "}";
  EXPECT_NE(failureOf(deep).find("nested too deeply"), std::string::npos);
  // Brackets inside strings are text, not nesting.
  const std::string quoted = R"({"op":"x","args":{"s":")" + std::string(1000, '[') + "\"}}";
  EXPECT_TRUE(std::holds_alternative<yazvil::Request>(yazvil::decodeRequest(quoted)));
}

TEST_F(ServicesTest, GetVersionAnswers110) {
  EXPECT_EQ(call(R"({"op":"getVersion"})"), (json{{"ok", true}, {"value", "1.1.0"}}));
}

TEST_F(ServicesTest, IsPortableReportsThePlatformAnswer) {
  EXPECT_EQ(call(R"({"op":"is_portable"})")["value"], true);
  platform.portable = false;
  EXPECT_EQ(call(R"({"op":"is_portable"})")["value"], false);
}

TEST_F(ServicesTest, OpenUrlHandsThePermittedAddressOn) {
  const auto outcome = call(R"({"op":"openUrl","args":{"url":"HTTPS://Example.org/a?b=1#c"}})");
  EXPECT_EQ(outcome, (json{{"ok", true}, {"value", nullptr}}));
  ASSERT_EQ(platform.opened.size(), 1u);
  EXPECT_EQ(platform.opened[0], "https://Example.org/a?b=1#c");  // scheme normalised by the parser
  call(R"({"op":"openUrl","args":{"url":"mailto:someone@example.org"}})");
  EXPECT_EQ(platform.opened.back(), "mailto:someone@example.org");
}

TEST_F(ServicesTest, OpenUrlFailureOfTheHandlerIsReported) {
  platform.openError = "no handler";
  const auto outcome = call(R"({"op":"openUrl","args":{"url":"https://example.org/"}})");
  EXPECT_EQ(outcome["ok"], false);
  EXPECT_NE(outcome["error"].get<std::string>().find("no handler"), std::string::npos);
}

TEST_F(ServicesTest, RefusedAddressesFailNamingTheAddressAndRunNothing) {
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.org/", "not an address",
                          "yazvil://app/index.html", "https://exa mple.org/"}) {
    const auto outcome = call(json{{"op", "openUrl"}, {"args", {{"url", url}}}}.dump());
    EXPECT_EQ(outcome["ok"], false) << url;
    EXPECT_NE(outcome["error"].get<std::string>().find(url), std::string::npos) << outcome;
  }
  EXPECT_TRUE(platform.opened.empty());
}

TEST_F(ServicesTest, BadRequestsFailCleanly) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"op":"launchMissiles"})", "unknown operation launchMissiles"},
      {R"({"op":"openUrl"})", "missing text argument url"},
      {R"({"op":"openUrl","args":{"url":42}})", "missing text argument url"},
      {R"({"op":"exit","args":{"code":"1"}})", "not an integer"},
      {R"({"op":"exit","args":{"code":1e12}})", "not an integer"},
      {R"({"op":"exit","args":{"code":99999999999}})", "out of range"},
      {R"({"op":"fetch","args":{"url":"https://example.org/"}})", "unknown operation"},
      {"{nope", "not valid JSON"},
  };
  for (const auto& [request, message] : cases) {
    const auto outcome = call(request);
    ASSERT_EQ(outcome["ok"], false) << request;
    EXPECT_NE(outcome["error"].get<std::string>().find(message), std::string::npos) << outcome;
  }
  EXPECT_TRUE(platform.exits.empty());
}

TEST_F(ServicesTest, ProcessServiceRelaunchesAndExitsWithTheCode) {
  EXPECT_TRUE(call(R"({"op":"relaunch"})").is_null());  // the process ends: no outcome
  EXPECT_EQ(platform.relaunches, 1);
  call(R"({"op":"exit"})");
  call(R"({"op":"exit","args":{"code":3}})");
  EXPECT_EQ(platform.exits, (std::vector<int>{0, 3}));
  platform.relaunchError = "no such file";
  const auto outcome = call(R"({"op":"relaunch"})");
  EXPECT_EQ(outcome["ok"], false);
  EXPECT_NE(outcome["error"].get<std::string>().find("no such file"), std::string::npos);
}

TEST_F(ServicesTest, OtherOriginsAndWindowsGetNothing) {
  for (const char* page : {"http://127.0.0.1:8000/", "https://example.org/", "yazvil://evil/", "about:blank", ""}) {
    const auto outcome = call(R"({"op":"openUrl","args":{"url":"https://example.org/"}})", page);
    EXPECT_EQ(outcome["ok"], false) << page;
    EXPECT_EQ(call(R"({"op":"exit"})", page)["ok"], false) << page;
  }
  EXPECT_EQ(call(R"({"op":"getVersion"})", kOwnPage, "second")["ok"], false);
  EXPECT_TRUE(platform.opened.empty());
  EXPECT_TRUE(platform.exits.empty());
}

TEST(EncodeOutcome, InvalidUtf8InAMessageDoesNotThrow) {
  const auto text = yazvil::encodeFailure("bad \xff byte");
  EXPECT_EQ(json::parse(text)["ok"], false);
}
