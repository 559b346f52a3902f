// The update manifest: the members the service reads, the refusals with
// their messages, the platform entry chosen, and the endpoint placeholders.
#include <gtest/gtest.h>

#include "yazvil/update_manifest.h"
#include "yazvil/update_platform.h"

using nlohmann::json;

namespace {

// Hands back the refusal's message, or an empty string when the body is accepted. Each expected
// message is non-empty, so an accepted body fails the search below; an exception of another type
// is not caught and fails the test itself.
std::string failure(const std::string& body) {
  try {
    yazvil::parseUpdateManifest(body);
    return "";
  } catch (const yazvil::UpdateError& e) {
    return e.what();
  }
}

}  // namespace

TEST(UpdateManifest, ReadsItsMembersAndKeepsTheWhole) {
  const std::string body =
      R"({"version":"1.2.0-rc.1+b7","notes":"Faster keys","pub_date":"2024-05-01T12:30:00Z",)"
      R"("portable":{"linux-x86_64":{"url":"https://x/p"}},"extra":[1,2]})";
  const auto manifest = yazvil::parseUpdateManifest(body);
  EXPECT_EQ(manifest.versionText, "1.2.0-rc.1+b7");
  // Build metadata takes no part in the comparison: +b7 stays in versionText, while the parsed
  // version equals plain 1.2.0-rc.1.
  EXPECT_EQ(manifest.version, *yazvil::parseSemVer("1.2.0-rc.1"));
  EXPECT_EQ(manifest.notes, "Faster keys");
  EXPECT_EQ(manifest.pubDate, "2024-05-01T12:30:00Z");
  // raw holds the whole document, extra and portable included.
  EXPECT_EQ(manifest.raw, json::parse(body));
  // A null member counts as absent, unlike a number, which the next test expects to be refused.
  const auto bare = yazvil::parseUpdateManifest(R"({"version":"2.0.0","notes":null})");
  EXPECT_FALSE(bare.notes);
  EXPECT_FALSE(bare.pubDate);
}

TEST(UpdateManifest, RefusalsSayWhatIsWrong) {
  // Each message is only a part of what comes back, so the cases pin the reason and the offending
  // text, not the full wording. 2024-02-30 has the right shape but names no day of the calendar,
  // so checking digits alone would not refuse it.
  const std::pair<const char*, const char*> cases[] = {
      {"", "not valid JSON"},
      {"{\"version\":", "not valid JSON"},
      {"[]", "not a JSON object"},
      {"\"1.2.0\"", "not a JSON object"},
      {"null", "not a JSON object"},
      {"{}", "names no version"},
      {R"({"version":120})", "version is not text"},
      {R"({"version":"v1.2.0"})", "not a semantic version: v1.2.0"},
      {R"({"version":"1.2"})", "not a semantic version: 1.2"},
      {R"({"version":"1.2.0","notes":5})", "notes is not text"},
      {R"({"version":"1.2.0","pub_date":"May 1st"})", "not an RFC 3339 date-time: May 1st"},
      {R"({"version":"1.2.0","pub_date":"2024-02-30T00:00:00Z"})", "not an RFC 3339 date-time"},
  };
  for (const auto& [body, message] : cases) {
    EXPECT_NE(failure(body).find(message), std::string::npos) << body << " -> " << failure(body);
  }
  // Balanced brackets are valid JSON, so only a limit on depth gives this message; without one the
  // body would be refused as not a JSON object.
  EXPECT_NE(failure(std::string(100, '[') + std::string(100, ']')).find("nested too deeply"), std::string::npos);
}

TEST(UpdateManifest, PlatformEntryLookup) {
  const auto keys = yazvil::platformKeys(yazvil::kWindowsTarget);
  const json full{{"url", "https://u/full"}, {"signature", "s"}};
  const json nsis{{"url", "https://u/nsis"}, {"signature", "s"}};
  const json urlOnly{{"url", "https://u/nosig"}};
  const json wrongType{{"url", 5}, {"signature", "s"}};
  struct Case {
    json manifest;
    const char* url;  // nullptr: no entry
  };
  // The keys are tried from the more specific to the plainer one. An entry without a signature, or
  // with a url that is no text, is passed over: urlOnly under the nsis key yields the plain entry.
  // When platforms gives nothing usable, the url and signature at the top level serve.
  const Case cases[] = {
      {{{"platforms", {{"windows-x86_64", full}}}}, "https://u/full"},
      {{{"platforms", {{"windows-x86_64", full}, {"windows-x86_64-nsis", nsis}}}}, "https://u/nsis"},
      {{{"platforms", {{"windows-x86_64-nsis", urlOnly}, {"windows-x86_64", full}}}}, "https://u/full"},
      {{{"platforms", {{"windows-x86_64-nsis", wrongType}}}}, nullptr},
      {{{"platforms", {{"linux-x86_64", full}, {"darwin-aarch64", full}}}}, nullptr},
      {{{"platforms", json::array()}}, nullptr},
      {{{"url", "https://u/top"}, {"signature", "s"}}, "https://u/top"},
      {{{"platforms", {{"windows-x86_64", urlOnly}}}, {"url", "https://u/top"}, {"signature", "s"}}, "https://u/top"},
      {json::object(), nullptr},
  };
  for (const auto& [manifest, url] : cases) {
    const auto entry = yazvil::findUpdateEntry(manifest, keys);
    if (url == nullptr) {
      EXPECT_FALSE(entry) << manifest;
    } else {
      ASSERT_TRUE(entry) << manifest;
      EXPECT_EQ(entry->url, url);
    }
  }
}

TEST(UpdateManifest, EndpointPlaceholders) {
  const yazvil::EndpointValues values{"1.1.0", "linux", "x86_64", "run"};
  // Braces may also arrive percent-encoded, in either letter case, and an unknown placeholder
  // stays as written.
  const std::pair<const char*, const char*> cases[] = {
      {"https://u.example/yazvil/latest.json", "https://u.example/yazvil/latest.json"},
      {"https://u.example/{{target}}/{{arch}}/{{current_version}}?kind={{bundle_type}}",
       "https://u.example/linux/x86_64/1.1.0?kind=run"},
      {"https://u.example/%7B%7Btarget%7D%7D/%7b%7barch%7d%7d/{{target}}", "https://u.example/linux/x86_64/linux"},
      {"https://u.example/{{unknown}}", "https://u.example/{{unknown}}"},
  };
  for (const auto& [endpoint, expected] : cases) EXPECT_EQ(yazvil::expandEndpoint(endpoint, values), expected);
}

TEST(UpdateManifest, OnlyAbsoluteHttpsAddresses) {
  for (const char* url : {"https://u.example/p.zip", "HTTPS://U.example:8443/p?x=1"}) {
    EXPECT_TRUE(yazvil::isHttpsAddress(url)) << url;
  }
  for (const char* url : {"http://u.example/p.zip", "/p.zip", "p.zip", "file:///tmp/p.zip", "https:p.zip", "",
                          "ftp://u.example/p", "https:///p.zip"}) {
    EXPECT_FALSE(yazvil::isHttpsAddress(url)) << url;
  }
}
