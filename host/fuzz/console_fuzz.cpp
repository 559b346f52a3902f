// Fuzzes the console relay with small limits, so that cutting and dropping
// are reached: whatever a message holds, each line it writes is one line
// that starts with the host's own prefix, with no control character, no C1
// control and no byte that is not UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "yazvil/console_relay.h"

namespace {

// Names the broken rule, so a crash report says what went wrong.
void require(bool holds, const char* rule) {
  if (holds) return;
  std::fprintf(stderr, "console_fuzz: %s\n", rule);
  std::abort();
}

// Valid UTF-8 with no C0, DEL or C1 control.
bool clean(std::string_view line) {
  for (std::size_t i = 0; i < line.size();) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (c < 0x20 || c == 0x7f) return false;
    std::size_t length = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
    if (c >= 0x80 && (c < 0xc2 || c > 0xf4)) return false;
    if (i + length > line.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(line[i + k]) & 0xc0) != 0x80) return false;
    }
    if (c == 0xc2 && static_cast<unsigned char>(line[i + 1]) < 0xa0) return false;
    i += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view message(reinterpret_cast<const char*>(data), size);
  require(clean(yazvil::escapeControls(message)), "escaped text still holds a control or broken UTF-8");
  yazvil::ConsoleRelay relay({.messageBytes = 4096, .lineBytes = 64, .burst = 2, .perSecond = 1});
  const auto now = yazvil::ConsoleRelay::Clock::time_point{};
  // Three at once: the third is dropped and noted with the next line.
  for (int i = 0; i < 4; ++i) {
    const auto out = relay.accept("yazvil://app/", message, now + std::chrono::milliseconds(i == 3 ? 2000 : 0));
    if (!out) continue;
    std::string_view rest = *out;
    require(!rest.empty() && rest.back() == '\n', "output that does not end a line");
    while (!rest.empty()) {
      const auto end = rest.find('\n');
      const std::string_view line = rest.substr(0, end);
      require(line.starts_with("yazvil: ") && clean(line), "a line without the prefix, or not clean");
      rest.remove_prefix(end + 1);
    }
  }
  require(!relay.accept("https://example.org/", message, now), "a foreign page was relayed");
  return 0;
}
