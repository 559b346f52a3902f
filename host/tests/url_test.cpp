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

// An address is accepted only when a browser reads it as we do: what is
// checked is what is opened.
TEST(ParseUrl, RefusesAddressesThatDoNotReadBackAsThemselves) {
  for (const char* bad : {
           "https://evil.example\\@trusted.example/x",  // a browser reads a backslash as '/'
           "https://trusted.example/a\\b",
           "https:///%39",                               // no authority: a browser opens 0.0.0.9
           "https:///trusted.example/",
           "https://%74rusted.example/",                 // percent-encoded host
           "https://trusted%2Eexample/",
           "http://127.1/",                              // reads back as 127.0.0.1
           "http://2130706433/",
           "http://0x7f.0.0.1/",
           "https://\xef\xbd\x94rusted.example/",             // a full-width letter, mapped to 't' by browsers
           "https://user@/",
           "https:evil.example/x",                       // a browser supplies the missing "//"
           "HTTP:evil.example",
           "file:etc/passwd",
       }) {
    EXPECT_FALSE(yazvil::parseUrl(bad)) << bad;
  }
  for (const char* good : {"https://trusted.example/", "https://user@trusted.example/", "http://127.0.0.1:8080/x",
                           "https://[::1]/", "https://xn--80ak6aa92e.example/", "https://trusted.example/%41?q=%20"}) {
    EXPECT_TRUE(yazvil::parseUrl(good)) << good;
  }
}

// The form handed on parses to itself.
TEST(ParseUrl, NormalizedFormIsStable) {
  for (const char* text : {"HTTPS://Example.org:443/a/../b?c#d", "https://example.org", "mailto:a@b.org?Subject=x",
                           "tel:+90-555", "https://example.org/x?", "https://example.org/x/../y"}) {
    const auto once = yazvil::parseUrl(text);
    ASSERT_TRUE(once) << text;
    const auto twice = yazvil::parseUrl(once->normalized);
    ASSERT_TRUE(twice) << once->normalized;
    EXPECT_EQ(twice->normalized, once->normalized);
    EXPECT_EQ(twice->authority, once->authority) << text;
    EXPECT_EQ(twice->path, once->path) << text;  // what the scope saw
    EXPECT_EQ(twice->opaque, once->opaque) << text;
  }
}

// A mail address keeps the recipients and the standard subject and body;
// fields that make the mail program attach files or add hidden recipients go.
TEST(ParseUrl, MailtoKeepsOnlyTheAddressSubjectAndBody) {
  const std::pair<const char*, const char*> cases[] = {
      {"mailto:a@b.org", "mailto:a@b.org"},
      {"mailto:a@b.org?subject=Hi%20there&body=Line", "mailto:a@b.org?subject=Hi%20there&body=Line"},
      {"mailto:a@b.org?attach=/home/me/.ssh/id_ed25519&subject=Hi", "mailto:a@b.org?subject=Hi"},
      {"mailto:a@b.org?ATTACHMENT=/etc/passwd&Body=x&bcc=c@d.org&cc=e@f.org", "mailto:a@b.org?body=x"},
      {"MAILTO:a@b.org,c@d.org?x-attach=1#frag", "mailto:a@b.org,c@d.org"},
  };
  for (const auto& [text, expected] : cases) {
    const auto url = yazvil::parseUrl(text);
    ASSERT_TRUE(url) << text;
    EXPECT_EQ(url->normalized, expected) << text;
    EXPECT_EQ("mailto:" + url->opaque, expected) << text;  // the checked part is the handed-on part
  }
  // Recipients written in a form the mail program would decode again.
  for (const char* bad : {"mailto:a%40b.org", "mailto:a@b.org%3Fattach=/etc/passwd", "mailto:a\\b@c.org"}) {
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
      // Read as the host after the '@' by a lax parser, but opened at the
      // host before it by a browser.
      {"https://feedback.example/*", "https://evil.example\\@feedback.example/x", false},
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
