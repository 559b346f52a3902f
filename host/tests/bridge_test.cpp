// The wire form of the bridge: requests in, outcomes out.
#include <gtest/gtest.h>

#include "yazvil/bridge.h"

using nlohmann::json;

namespace {

// Feeds request texts to decodeRequest and checks which alternative comes back, a Request or a
// DecodeError, then checks that an encoded failure is itself readable JSON. failureOf returns the
// error's message, or an empty string when the text was accepted, so a bad request that slips
// through fails the message searches.
std::string failureOf(std::string_view text) {
  auto decoded = yazvil::decodeRequest(text);
  const auto* error = std::get_if<yazvil::DecodeError>(&decoded);
  return error ? error->message : "";
}

}  // namespace

TEST(DecodeRequest, ReadsOperationIdAndArguments) {
  auto decoded = yazvil::decodeRequest(R"({"id": 7, "op": "openUrl", "args": {"url": "https://x/"}})");
  // std::get throws when the variant holds a DecodeError, so a refused request fails the test
  // here.
  const auto& request = std::get<yazvil::Request>(decoded);
  EXPECT_EQ(request.id, 7);
  EXPECT_EQ(request.op, "openUrl");
  EXPECT_EQ(request.args.at("url"), "https://x/");
  // Absent or null arguments are an empty record.
  EXPECT_TRUE(std::get<yazvil::Request>(yazvil::decodeRequest(R"({"op":"getVersion"})")).args.empty());
  EXPECT_TRUE(std::get<yazvil::Request>(yazvil::decodeRequest(R"({"op":"x","args":null})")).args.is_object());
}

TEST(DecodeRequest, MalformedRequestsFailWithAMessage) {
  // Each message is only searched for as a part of the real one; "not a JSON object" serves both
  // for the whole request and for its args.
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
  // The string value alone fills the limit, so the text around it takes the request over, whatever
  // the limit is.
  std::string big = R"({"op":"x","args":{"s":")" + std::string(yazvil::kMaxRequestBytes, 'a') + "\"}}";
  EXPECT_NE(failureOf(big).find("too large"), std::string::npos);
  // The brackets balance, so the text is well-formed JSON and its depth is the only fault.
  const std::string deep = "{\"op\":\"x\",\"args\":" + std::string(200000, '[') + std::string(200000, ']') + "}";
  EXPECT_NE(failureOf(deep).find("nested too deeply"), std::string::npos);
  // Brackets inside strings are text, not nesting.
  const std::string quoted = R"({"op":"x","args":{"s":")" + std::string(1000, '[') + "\"}}";
  EXPECT_TRUE(std::holds_alternative<yazvil::Request>(yazvil::decodeRequest(quoted)));
}

TEST(EncodeOutcome, InvalidUtf8InAMessageDoesNotThrow) {
  // The byte 0xff never occurs in UTF-8, and nlohmann's dump() throws on it by default; parsing
  // the result also shows that the output is valid.
  const auto text = yazvil::encodeFailure("bad \xff byte");
  EXPECT_EQ(json::parse(text)["ok"], false);
}
