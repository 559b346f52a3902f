// Semantic versions as the update service compares them: parsing the
// strict form (no leading "v", no leading zeros) and ordering by precedence,
// where pre-release identifiers count and build metadata does not.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace yazvil {

struct SemVer {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> preRelease;  // dot-separated identifiers, empty for a release
  std::string build;                    // kept for display only

  // Precedence: a release outranks its pre-releases; numeric identifiers
  // compare as numbers and rank below alphanumeric ones; a longer list of
  // pre-release identifiers wins when all before it are equal.
  std::strong_ordering operator<=>(const SemVer& other) const;
  bool operator==(const SemVer& other) const { return (*this <=> other) == 0; }
};

// nullopt for anything that is not a semantic version.
std::optional<SemVer> parseSemVer(std::string_view text);

}  // namespace yazvil
