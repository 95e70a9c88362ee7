/*
 * Tests shifted_date_text, and shift_date_time through it, with a table of shifts across calendar
 * edges and a list of texts that must not parse.
 */
#include "app/src/editing/date_shift.h"

#include <gtest/gtest.h>

#include <limits>


namespace phorvex {
namespace {

constexpr int64_t kDay = 86400;

TEST(DateShiftTest, ShiftTable) {
  struct Case {
    const char* date;
    int64_t delta;
    const char* expected;  // nullptr: the shift cannot be represented
  };
  const int64_t max = std::numeric_limits<int64_t>::max();
  const int64_t min = std::numeric_limits<int64_t>::min();
  // Year 0 counts as a leap year, hence 366 days from 0001:01:01 back to 0000:01:01. The extreme
  // deltas reach both refusals: a 2024 date is positive in epoch seconds, so adding `max` or `max
  // - 10` overflows, while adding `min` or `min + 10` fits in 64 bits and is refused by the year
  // range.
  const Case cases[] = {
      {"2024:12:31 23:30:00", 3600, "2025:01:01 00:30:00"},
      {"2025:01:01 00:30:00", -3600, "2024:12:31 23:30:00"},
      {"2024:02:28 12:00:00", kDay, "2024:02:29 12:00:00"},  // leap day
      {"2024:02:29 12:00:00", kDay, "2024:03:01 12:00:00"},
      {"2023:02:28 23:59:59", 1, "2023:03:01 00:00:00"},     // no leap day
      {"2100:02:28 00:00:00", kDay, "2100:03:01 00:00:00"},  // century, not leap
      {"2000:02:28 00:00:00", kDay, "2000:02:29 00:00:00"},  // 400-year leap
      {"2024:03:01 00:00:00", -1, "2024:02:29 23:59:59"},
      {"2024:02:29 08:00:00", 365 * kDay, "2025:02:28 08:00:00"},
      {"1970:01:01 00:00:00", -1, "1969:12:31 23:59:59"},
      {"0001:01:01 00:00:00", -366 * kDay, "0000:01:01 00:00:00"},
      {"0000:01:01 00:00:00", -1, nullptr},
      {"9999:12:31 23:59:59", 1, nullptr},
      {"2024:06:01 10:00:00", 0, "2024:06:01 10:00:00"},
      {"2024:06:01 10:00:00", max, nullptr},
      {"2024:06:01 10:00:00", min, nullptr},
      {"2024:06:01 10:00:00", max - 10, nullptr},
      {"2024:06:01 10:00:00", min + 10, nullptr},
  };
  for (const Case& c : cases) {
    auto shifted = shifted_date_text(c.date, c.delta);
    if (c.expected) {
      EXPECT_EQ(shifted.value_or("<none>"), c.expected) << c.date << " + " << c.delta;
    } else {
      // `*shifted` is evaluated only when the expectation fails, which is when there is a value to
      // print.
      EXPECT_FALSE(shifted.has_value()) << c.date << " + " << c.delta << " gave " << *shifted;
    }
  }
}

TEST(DateShiftTest, UnreadableDatesAreNotShifted) {
  // Each text breaks one rule: empty, a day February lacks, dashes for colons, hour 24, second 60,
  // a one-digit month.
  for (const char* text : {"", "2024:02:30 10:00:00", "2024-01-01 00:00:00",
                           "2024:01:01 24:00:00", "2024:01:01 00:00:60", "2024:1:01 00:00:00"}) {
    EXPECT_FALSE(shifted_date_text(text, 1).has_value()) << text;
  }
}

}  // namespace
}  // namespace phorvex
