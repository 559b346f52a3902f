// The console relay's rules: origin, size, escapes and rate.
#include "yazvil/console_relay.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "yazvil/url.h"

namespace yazvil {
namespace {

// Decides which console messages of a page are passed on and formats each as one line of text.
// accept checks the document's origin, takes a token from a bucket that refills with time, then
// checks the size and the level word before escaping the rest. Messages refused by the bucket are
// counted, and the count is reported in front of the next message that gets a token. The bucket
// and the count are state kept between calls.
constexpr std::array<std::string_view, 5> kLevels{"log", "info", "warn", "error", "debug"};

void appendHex(std::string& out, const char* format, unsigned value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, format, value);
  out += buffer;
}

// The length of the UTF-8 sequence at the start of `text`, or 0 when it is
// not one (overlong forms and surrogates included).
std::size_t utf8Length(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // The text must not be empty, as its first byte is read unchecked; the loop in escapeControls
  // sees to that.
  const unsigned char lead = byte(0);
  std::size_t length;
  unsigned min, codePoint;
  if (lead < 0x80) return 1;
  if (lead >= 0xc2 && lead <= 0xdf) length = 2, min = 0x80, codePoint = lead & 0x1f;
  else if (lead >= 0xe0 && lead <= 0xef) length = 3, min = 0x800, codePoint = lead & 0x0f;
  else if (lead >= 0xf0 && lead <= 0xf4) length = 4, min = 0x10000, codePoint = lead & 0x07;
  else return 0;
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xc0) != 0x80) return 0;
    codePoint = (codePoint << 6) | (byte(i) & 0x3f);
  }
  // The minimum catches overlong forms: e0 80 80 decodes to 0, below 0x800. The bytes ed a0 80
  // decode to 0xd800, a surrogate, and are refused too.
  if (codePoint < min || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff)) return 0;
  return length;
}

}  // namespace

std::string escapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const auto c = static_cast<unsigned char>(text[0]);
    const std::size_t length = utf8Length(text);
    if (length == 0) {
      appendHex(out, "\\x%02x", c);
      // Only one byte is skipped, so a valid character right after a bad byte is still kept: ff 41
      // becomes \xff followed by A.
      text.remove_prefix(1);
      continue;
    }
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7f) {
      appendHex(out, "\\x%02x", c);
    } else if (c == 0xc2 && static_cast<unsigned char>(text[1]) < 0xa0) {
      appendHex(out, "\\u%04x", static_cast<unsigned char>(text[1]));  // C1: U+0080 to U+009F
    } else {
      out.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  return out;
}

bool ConsoleRelay::take(Clock::time_point now) {
  // A negative count marks a bucket not used yet, which starts full. Later counts stay at zero or
  // above, because a token is taken only when at least one is there.
  if (tokens_ < 0) {
    tokens_ = limits_.burst;
  } else {
    const std::chrono::duration<double> passed = now - refilled_;
    // At 10 tokens a second, a gap of 0.25 seconds adds 2.5, up to the burst limit. A time earlier
    // than the last one adds nothing.
    tokens_ = std::min(limits_.burst, tokens_ + std::max(0.0, passed.count()) * limits_.perSecond);
  }
  refilled_ = now;
  if (tokens_ < 1) return false;
  tokens_ -= 1;
  return true;
}

std::optional<std::string> ConsoleRelay::accept(std::string_view documentUrl, std::string_view message,
                                                 Clock::time_point now) {
  // Tested before the bucket, so messages from other origins neither use up tokens nor count as
  // dropped.
  if (!isPrivateOrigin(documentUrl)) return std::nullopt;
  if (!take(now)) {
    ++dropped_;
    return std::nullopt;
  }
  std::string out;
  if (dropped_ > 0) {
    out = "yazvil: dropped " + std::to_string(dropped_) + " console lines (too many at once)\n";
    dropped_ = 0;
  }
  if (message.size() > limits_.messageBytes) {
    return out + "yazvil: dropped a console message of " + std::to_string(message.size()) + " bytes\n";
  }
  const auto space = message.find(' ');
  const std::string_view level = message.substr(0, space);
  if (space == std::string_view::npos || std::find(kLevels.begin(), kLevels.end(), level) == kLevels.end()) {
    // A message without a known level is discarded, but a pending notice of dropped lines still
    // goes out, since its count has already been reset.
    return out.empty() ? std::nullopt : std::optional(out);
  }
  std::string line = escapeControls(message.substr(space + 1));
  // Measured after escaping, which can turn one byte into four characters. The marker added below
  // comes on top of the limit.
  if (line.size() > limits_.lineBytes) {
    // line[cut] is the first byte to be removed. If it continues a character, the cut moves back
    // to that character's start: with a limit of 3, "ab" and a two-byte character are cut to "ab".
    std::size_t cut = limits_.lineBytes;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xc0) == 0x80) --cut;  // whole characters
    line.resize(cut);
    line += " [...]";
  }
  return out + "yazvil: console." + std::string(level) + ": " + line + "\n";
}

}  // namespace yazvil
