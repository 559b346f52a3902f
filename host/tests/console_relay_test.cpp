// The console relay: only the application's own pages, bounded messages and
// lines, control characters as escapes, and a bounded rate.
#include <gtest/gtest.h>

#include "yazvil/console_relay.h"

using namespace std::chrono_literals;
using yazvil::ConsoleRelay;

namespace {

// Messages are fed to ConsoleRelay::accept as a page address, a "level text" string and a time,
// and the result is either nullopt or the finished output with its newline. The time is an
// argument, so the rate can be tested without waiting. A relay carries its allowance and drop
// count from call to call, so each test that needs one builds its own.
constexpr const char* kOwnPage = "yazvil://app/";
const ConsoleRelay::Clock::time_point t0{};

}  // namespace

TEST(ConsoleRelay, ControlCharactersBecomeEscapes) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"plain text", "plain text"},
      {"ئۇيغۇرچە — Türkçe", "ئۇيغۇرچە — Türkçe"},
      {"one\nyazvil: forged", "one\\nyazvil: forged"},
      {"cr\rtab\t", "cr\\rtab\\t"},
      {"\x1b[31mred\x1b]0;title\x07", "\\x1b[31mred\\x1b]0;title\\x07"},
      {std::string_view("nul\0del\x7f", 8), "nul\\x00del\\x7f"},
      {"csi \xc2\x9b" "2J, nel \xc2\x85", "csi \\u009b2J, nel \\u0085"},
      {"lone \x9b and \xff", "lone \\x9b and \\xff"},
      {"overlong \xc0\xaf, surrogate \xed\xa0\x80", "overlong \\xc0\\xaf, surrogate \\xed\\xa0\\x80"},
      {"cut \xe2\x82", "cut \\xe2\\x82"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(yazvil::escapeControls(text), expected) << text;
}

TEST(ConsoleRelay, OneLinePerMessageFromTheOwnOriginOnly) {
  ConsoleRelay relay;
  EXPECT_EQ(relay.accept(kOwnPage, "warn two\nlines", t0), "yazvil: console.warn: two\\nlines\n");
  // The level ends at the first space. Without a space the message is ignored, whereas "error "
  // has an empty text and still prints a line.
  EXPECT_EQ(relay.accept("yazvil://app/index.html", "log", t0), std::nullopt);  // no text at all
  EXPECT_EQ(relay.accept(kOwnPage, "error ", t0), "yazvil: console.error: \n");
  for (const char* page : {"http://127.0.0.1:8000/", "https://example.org/", "yazvil://evil/", "about:blank", ""}) {
    EXPECT_EQ(relay.accept(page, "log from elsewhere", t0), std::nullopt) << page;
  }
  for (const char* message : {"", "log", "shout hello", "{\"level\":\"log\",\"text\":\"x\"}"}) {
    EXPECT_EQ(relay.accept(kOwnPage, message, t0), std::nullopt) << message;
  }
}

TEST(ConsoleRelay, LargeMessagesAreRefusedUnreadAndLongLinesCut) {
  ConsoleRelay relay({.messageBytes = 100, .lineBytes = 10});
  // The size counts the whole message, level included: 4 + 200 = 204 bytes.
  EXPECT_EQ(relay.accept(kOwnPage, "log " + std::string(200, '{'), t0),
            "yazvil: dropped a console message of 204 bytes\n");
  EXPECT_EQ(relay.accept(kOwnPage, "log 0123456789abc", t0), "yazvil: console.log: 0123456789 [...]\n");
  // A cut never splits a character.
  EXPECT_EQ(relay.accept(kOwnPage, "log 012345678ئ", t0), "yazvil: console.log: 012345678 [...]\n");
  // The line limit applies after escaping: six newlines become 12 bytes, and the cut at 10 leaves
  // five whole escapes.
  EXPECT_EQ(relay.accept(kOwnPage, "log \n\n\n\n\n\n", t0), "yazvil: console.log: \\n\\n\\n\\n\\n [...]\n");
}

TEST(ConsoleRelay, ABurstIsPrintedThenTheRateIsBoundedAndTheDropNoted) {
  ConsoleRelay relay({.burst = 3, .perSecond = 2});
  int printed = 0;
  for (int i = 0; i < 10; ++i) printed += relay.accept(kOwnPage, "log x", t0).has_value();
  EXPECT_EQ(printed, 3);
  EXPECT_EQ(relay.accept(kOwnPage, "log y", t0 + 100ms), std::nullopt);
  // Seven of the first ten lines and the one at 100 ms make 8 dropped. At 2 per second, 600 ms
  // restores 1.2 lines, enough for this one; the 0.2 left plus 0.2 more is too little at 700 ms.
  EXPECT_EQ(relay.accept(kOwnPage, "log z", t0 + 600ms),
            "yazvil: dropped 8 console lines (too many at once)\nyazvil: console.log: z\n");
  EXPECT_EQ(relay.accept(kOwnPage, "log w", t0 + 700ms), std::nullopt);
  // After a quiet spell a whole burst is there again, and no more.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(relay.accept(kOwnPage, "log q", t0 + 60s)) << i;
  EXPECT_EQ(relay.accept(kOwnPage, "log q", t0 + 60s), std::nullopt);
}
