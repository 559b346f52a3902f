// Addresses, the scope patterns matched against them, and the private origin.
#include <gtest/gtest.h>

#include "yazvil/url.h"

using yazvil::UrlPattern;

namespace {

bool matches(const char* pattern, const char* url) {
  const auto parsed = yazvil::parseUrl(url);
  return parsed && UrlPattern(pattern).matches(*parsed);
}

}  // namespace

TEST(ParseUrl, SplitsSchemeHostAndPath) {
  const auto url = yazvil::parseUrl("HTTPS://User@Feedback.Example:8443/api/app-feedback?x=1#top");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme, "https");
  EXPECT_TRUE(url->hierarchical);
  EXPECT_EQ(url->authority, "feedback.example:8443");
  EXPECT_EQ(url->path, "/api/app-feedback?x=1");
  EXPECT_EQ(yazvil::parseUrl("https://example.org:443/")->authority, "example.org");
  const auto mail = yazvil::parseUrl("mailto:a@b.org?subject=hi");
  ASSERT_TRUE(mail);
  EXPECT_FALSE(mail->hierarchical);
  EXPECT_EQ(mail->opaque, "a@b.org?subject=hi");
  for (const char* bad : {"", "example.org", "/relative", "1http://x/", "http://exa mple.org/", "https://x/\n",
                          "https://", "http://[::1/"}) {
    EXPECT_FALSE(yazvil::parseUrl(bad)) << bad;
  }
}

TEST(Glob, StarMatchesAnyRun) {
  EXPECT_TRUE(yazvil::globMatch("*", ""));
  EXPECT_TRUE(yazvil::globMatch("/*", "/api/x"));
  EXPECT_TRUE(yazvil::globMatch("a*b*c", "aXXbYYc"));
  EXPECT_FALSE(yazvil::globMatch("a*b*c", "aXXbYY"));
  EXPECT_FALSE(yazvil::globMatch("/*", "api"));
  EXPECT_FALSE(yazvil::globMatch("host", "host.evil"));
}

TEST(UrlPattern, MatchesTheParsedAddressNotItsText) {
  struct Case {
    const char* pattern;
    const char* url;
    bool expected;
  };
  const Case cases[] = {
      {"https://*", "https://example.org/any/path", true},
      {"https://*", "http://example.org/", false},
      {"http://*", "https://example.org/", false},
      {"mailto:*", "mailto:someone@example.org", true},
      {"mailto:*", "MAILTO:someone@example.org", true},
      {"tel:*", "tel:+90-555", true},
      {"tel:*", "mailto:x", false},
      {"https://feedback.example/*", "https://feedback.example/api/app-feedback", true},
      {"https://feedback.example/*", "https://FEEDBACK.example/api", true},
      {"https://feedback.example/*", "https://feedback.example", true},  // parsed path is "/"
      {"https://feedback.example/*", "http://feedback.example/api", false},
      {"https://feedback.example/*", "https://feedback.example.evil/api", false},
      {"https://feedback.example/*", "https://feedback.example@evil.org/api", false},
      {"https://feedback.example/*", "https://evil.org/feedback.example/api", false},
      {"https://feedback.example/*", "https://evil.org/?https://feedback.example/", false},
      {"https://feedback.example/*", "https://feedback.example:8443/api", false},
      {"https://feedback.example/*", "https://sub.feedback.example/api", false},
  };
  for (const auto& c : cases) EXPECT_EQ(matches(c.pattern, c.url), c.expected) << c.pattern << " vs " << c.url;
}

TEST(UrlPattern, RejectsPatternsItCannotRead) {
  EXPECT_THROW(UrlPattern("*"), std::invalid_argument);
  EXPECT_THROW(UrlPattern("https:///path"), std::invalid_argument);
}

TEST(PrivateOrigin, OnlyTheApplicationsOwnOrigin) {
  EXPECT_TRUE(yazvil::isPrivateOrigin("yazvil://app/"));
  EXPECT_TRUE(yazvil::isPrivateOrigin("yazvil://app/index.html?x#y"));
  EXPECT_TRUE(yazvil::isPrivateOrigin("YAZVIL://APP/"));
  for (const char* url : {"yazvil://app.evil/", "yazvil://evil/", "yazvil://app:81/", "http://app/", "about:blank",
                          "https://yazvil.app/", "", "yazvil:app"}) {
    EXPECT_FALSE(yazvil::isPrivateOrigin(url)) << url;
  }
}
