// Parsing and ordering semantic versions.
#include "yazvil/semver.h"

#include <algorithm>
#include <charconv>

namespace yazvil {
namespace {

// Parses version texts into SemVer values and orders them. parseSemVer cuts off the build part,
// then the pre-release part, and requires three numbers in what is left. The comparison goes
// through those numbers first and then the pre-release identifiers, which are kept as text and
// compared as numbers when they are all digits.
bool isDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isIdentifier(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
  });
}

// A numeric part: digits without a leading zero, within 64 bits.
std::optional<std::uint64_t> number(std::string_view s) {
  if (!isDigits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  // from_chars reports a value beyond 64 bits as an error, so 18446744073709551616 is refused
  // rather than wrapped.
  if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// Empty parts are kept, so "1..2" gives three parts and the callers' checks can refuse the empty
// one. The parts are views into the caller's text.
std::vector<std::string_view> split(std::string_view s, char separator) {
  std::vector<std::string_view> parts;
  while (true) {
    const auto at = s.find(separator);
    parts.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return parts;
    s.remove_prefix(at + 1);
  }
}

std::strong_ordering compareIdentifiers(const std::string& a, const std::string& b) {
  const bool aNumeric = isDigits(a), bNumeric = isDigits(b);
  if (aNumeric && bNumeric) {
    // Equal-length digit runs without leading zeros order as text; no overflow.
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a.compare(b) <=> 0;
  }
  // A numeric identifier sorts below one with letters, so 1.0.0-1 comes before 1.0.0-alpha.
  if (aNumeric != bNumeric) return aNumeric ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;  // ASCII order
}

}  // namespace

// The build part takes no part in the order: 1.0.0+a and 1.0.0+b compare as equal here.
std::strong_ordering SemVer::operator<=>(const SemVer& other) const {
  if (auto c = major <=> other.major; c != 0) return c;
  if (auto c = minor <=> other.minor; c != 0) return c;
  if (auto c = patch <=> other.patch; c != 0) return c;
  if (preRelease.empty() || other.preRelease.empty()) {
    // false orders before true, so the version with a pre-release is the lower one: 1.0.0-rc comes
    // before 1.0.0.
    return preRelease.empty() <=> other.preRelease.empty();
  }
  const auto n = std::min(preRelease.size(), other.preRelease.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (auto c = compareIdentifiers(preRelease[i], other.preRelease[i]); c != 0) return c;
  }
  // With all shared identifiers equal, the shorter list is lower: alpha comes before alpha.1.
  return preRelease.size() <=> other.preRelease.size();
}

std::optional<SemVer> parseSemVer(std::string_view text) {
  SemVer version;
  // The build part goes first because it may hold a dash, which would otherwise be taken for the
  // start of a pre-release, as in 1.0.0+a-b.
  if (const auto plus = text.find('+'); plus != std::string_view::npos) {
    const auto build = text.substr(plus + 1);
    for (auto part : split(build, '.')) {
      if (!isIdentifier(part)) return std::nullopt;
    }
    version.build = std::string(build);
    text = text.substr(0, plus);
  }
  // Only the first dash separates; later ones belong to the identifiers, so 1.0.0-x-y has the
  // single identifier "x-y".
  if (const auto dash = text.find('-'); dash != std::string_view::npos) {
    for (auto part : split(text.substr(dash + 1), '.')) {
      if (!isIdentifier(part) || (isDigits(part) && part.size() > 1 && part[0] == '0')) {
        return std::nullopt;
      }
      version.preRelease.emplace_back(part);
    }
    text = text.substr(0, dash);
  }
  const auto core = split(text, '.');
  if (core.size() != 3) return std::nullopt;
  const auto major = number(core[0]), minor = number(core[1]), patch = number(core[2]);
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

}  // namespace yazvil
