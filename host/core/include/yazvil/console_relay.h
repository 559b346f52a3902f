// The page's console on the host's stderr. A message is the text
// "<level> <text>" from the console relay script; it is taken only from the
// application's own origin, refused by its size before anything else is
// read, printed as one line with every control character shown as an
// escape (so it can neither forge a host line nor steer a terminal), and
// limited in rate, with a note of what was dropped.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace yazvil {

// Control characters (C0, DEL, C1) and bytes that are not UTF-8 as escapes
// (\n, \r, \t, \xNN, \u0080..\u009f); everything else as it is.
std::string escapeControls(std::string_view text);

class ConsoleRelay {
 public:
  using Clock = std::chrono::steady_clock;
  struct Limits {
    std::size_t messageBytes = 64 * 1024;  // larger messages are not read
    std::size_t lineBytes = 8 * 1024;      // longer lines are cut
    double burst = 200;                    // lines at once
    double perSecond = 50;                 // lines after a burst
  };

  ConsoleRelay() : ConsoleRelay(Limits{}) {}
  explicit ConsoleRelay(Limits limits) : limits_(limits) {}

  // What to write to stderr for one message from the document at
  // `documentUrl`, ending in a newline; nullopt for nothing.
  std::optional<std::string> accept(std::string_view documentUrl, std::string_view message, Clock::time_point now);

 private:
  bool take(Clock::time_point now);

  Limits limits_;
  double tokens_ = -1;  // -1: not started, a full burst
  Clock::time_point refilled_{};
  std::size_t dropped_ = 0;
};

}  // namespace yazvil
