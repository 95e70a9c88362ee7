/*
 * Checks the strict date parser with tables of accepted and refused texts, and the conversion to
 * seconds in both directions. The refused rows also fix the exact message, so rewording an error
 * or reordering the parser's checks can break them.
 */
#include "app/src/exiftool/exif_datetime.h"

#include <gtest/gtest.h>

namespace phorvex {
namespace {

TEST(ExifDateTimeTest, AcceptsValidTexts) {
  struct Case {
    const char* text;
    NaiveDateTime want;
  };
  // February 29 appears for an ordinary leap year, 2024, and for a century divisible by 400, 2000.
  // Year 1 shows that leading zeros are read as decimal digits.
  const Case cases[] = {
      {"2023:07:01 09:05:00", {2023, 7, 1, 9, 5, 0}},
      {"2024:02:29 23:59:59", {2024, 2, 29, 23, 59, 59}},
      {"2000:02:29 00:00:00", {2000, 2, 29, 0, 0, 0}},
      {"1999:12:31 12:00:00", {1999, 12, 31, 12, 0, 0}},
      {"0001:01:01 00:00:00", {1, 1, 1, 0, 0, 0}},
      {"2023:04:30 10:00:00", {2023, 4, 30, 10, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_exif_datetime(c.text), c.want) << c.text;
  }
}

TEST(ExifDateTimeTest, RejectsEverythingElse) {
  struct Case {
    const char* text;
    const char* error;
  };
  // The message shows which check fired first. "2023:7:01" fails on the colon where the month's
  // second digit belongs, and "0000:00:00" passes year 0 but fails on month 0.
  const Case cases[] = {
      {"2023-07-01 09:05:00", "input contains invalid characters"},
      {"2023:07:01 09:05:00Z", "trailing input"},
      {"2023:07:01 09:05:00.123", "trailing input"},
      {"2023:07:01 09:05", "premature end of input"},
      {"", "premature end of input"},
      {"2023:07:01T09:05:00", "input contains invalid characters"},
      {"2023:7:01 09:05:00", "input contains invalid characters"},
      {" 2023:07:01 09:05:00", "input contains invalid characters"},
      {"2023:02:30 10:00:00", "input is out of range"},
      {"2023:02:29 10:00:00", "input is out of range"},   // not a leap year
      {"1900:02:29 10:00:00", "input is out of range"},   // century, not a leap year
      {"2023:04:31 10:00:00", "input is out of range"},
      {"2023:13:01 10:00:00", "input is out of range"},
      {"2023:00:10 10:00:00", "input is out of range"},
      {"2023:01:00 10:00:00", "input is out of range"},
      {"2023:01:01 24:00:00", "input is out of range"},
      {"2023:01:01 23:60:00", "input is out of range"},
      {"2023:01:01 23:59:60", "input is out of range"},
      {"0000:00:00 00:00:00", "input is out of range"},
  };
  for (const Case& c : cases) {
    try {
      parse_exif_datetime(c.text);
      // Reached only when nothing was thrown; without it a wrongly accepted text would pass
      // unnoticed.
      ADD_FAILURE() << "accepted " << c.text;
    } catch (const DateParseError& e) {
      EXPECT_STREQ(e.what(), c.error) << c.text;
    }
  }
}

TEST(ExifDateTimeTest, SecondsRoundTrip) {
  NaiveDateTime t = parse_exif_datetime("2024:02:29 13:14:15");
  EXPECT_EQ(t.seconds_since_epoch(), 1709212455);
  EXPECT_EQ(NaiveDateTime::from_seconds_since_epoch(1709212455), t);
  // One second before the epoch checks that negative counts borrow from the previous day.
  EXPECT_EQ(NaiveDateTime::from_seconds_since_epoch(-1).exif_text(), "1969:12:31 23:59:59");
  EXPECT_EQ(t.exif_text(), "2024:02:29 13:14:15");
}

}  // namespace
}  // namespace phorvex
