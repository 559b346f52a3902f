// Semantic versions: the precedence examples of the standard, build
// metadata ignored, and the forms that are not versions at all.
#include <gtest/gtest.h>

#include "yazvil/semver.h"

using yazvil::parseSemVer;

TEST(SemVer, PrecedenceFollowsTheStandardsExamples) {
  // Each is lower than the next.
  const char* ordered[] = {"1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                           "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",       "1.0.0",
                           "1.1.0-9",      "1.1.0",         "1.1.1",            "1.2.0",
                           "1.10.0",       "2.0.0",         "2.1.0",            "2.1.1",
                           "18446744073709551615.0.0"};
  // Comparing neighbours is enough if the order is transitive. The bound i + 1 keeps the second
  // index inside the array.
  for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
    const auto a = parseSemVer(ordered[i]), b = parseSemVer(ordered[i + 1]);
    // Both must have parsed before they are dereferenced below.
    ASSERT_TRUE(a && b) << ordered[i] << " / " << ordered[i + 1];
    EXPECT_LT(*a, *b) << ordered[i] << " < " << ordered[i + 1];
    EXPECT_GT(*b, *a);
  }
}

TEST(SemVer, BuildMetadataDoesNotCount) {
  EXPECT_EQ(*parseSemVer("1.1.0+build.5"), *parseSemVer("1.1.0"));
  EXPECT_EQ(*parseSemVer("1.0.0-rc.1+x"), *parseSemVer("1.0.0-rc.1+y"));
  // The build text is kept for reading even though the comparisons ignore it.
  EXPECT_EQ(parseSemVer("1.0.0+20130313144700")->build, "20130313144700");
  // Numeric identifiers of any length compare as numbers.
  EXPECT_LT(*parseSemVer("1.0.0-99999999999999999999"), *parseSemVer("1.0.0-100000000000000000000"));
}

// 18446744073709551616 is one more than the largest 64-bit number, which the list above accepts. A
// leading zero is refused in 1.0.0-01 but allowed in build metadata, as in alpha+001.
TEST(SemVer, RefusesWhatIsNotAVersion) {
  for (const char* text : {"", "1", "1.0", "1.0.0.0", "v1.0.0", " 1.0.0", "1.0.0 ", "01.0.0", "1.02.0", "1.0.0-",
                           "1.0.0+", "1.0.0-01", "1.0.0-a..b", "1.0.0-a_b", "1.0.0+a..b", "-1.0.0", "1.-0.0",
                           "a.b.c", "18446744073709551616.0.0", "1.0.0-beta+exp+sha"}) {
    EXPECT_FALSE(parseSemVer(text)) << '"' << text << '"';
  }
  for (const char* text : {"0.0.0", "1.0.0-0.3.7", "1.0.0-x.7.z.92", "1.0.0-x-y-z.--", "1.0.0-alpha+001",
                           "1.0.0+21AF26D3----117B344092BD"}) {
    EXPECT_TRUE(parseSemVer(text)) << text;
  }
}
