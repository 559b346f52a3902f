// RFC 3339 date-times as the update manifest's pub_date gives them.
#include <gtest/gtest.h>

#include "yazvil/rfc3339.h"

// Covers fractions of different lengths, small t and z, and offsets on both sides of UTC. A second
// of 60 is accepted as a leap second: 15:59:60 at -08:00 is the same moment as 23:59:60Z.
TEST(Rfc3339, AcceptsTheFormsOfTheStandard) {
  for (const char* text : {"1985-04-12T23:20:50.52Z", "1996-12-19T16:39:57-08:00", "1990-12-31T23:59:60Z",
                           "1990-12-31T15:59:60-08:00", "1937-01-01T12:00:27.87+00:20", "2024-02-29t00:00:00z",
                           "2000-02-29T00:00:00.000000001+14:00"}) {
    EXPECT_TRUE(yazvil::isRfc3339DateTime(text)) << text;
  }
}

TEST(Rfc3339, RefusesWhatIsNotADateTime) {
  // Most are one slip away from a valid form. 1900 has no 29 February, as it divides by 100 but
  // not by 400, while 2000 above has one.
  for (const char* text : {"", "2024-05-01", "2024-05-01T12:00:00", "2024-05-01 12:00:00Z", "2024-5-01T12:00:00Z",
                           "2023-02-29T00:00:00Z", "1900-02-29T00:00:00Z", "2024-04-31T00:00:00Z",
                           "2024-13-01T00:00:00Z", "2024-00-10T00:00:00Z", "2024-05-01T24:00:00Z",
                           "2024-05-01T12:60:00Z", "2024-05-01T12:00:61Z", "2024-05-01T12:00:00.Z",
                           "2024-05-01T12:00:00+0100", "2024-05-01T12:00:00+24:00", "2024-05-01T12:00:00Zjunk",
                           "yesterday", "2024-05-01T12:00:00UTC"}) {
    EXPECT_FALSE(yazvil::isRfc3339DateTime(text)) << text;
  }
}
