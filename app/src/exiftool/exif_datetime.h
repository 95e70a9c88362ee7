// The one parser of metadata date texts "YYYY:MM:DD HH:MM:SS" and the date-time it answers (no
// time zone). Used by reading, field validation, time shifts and track matching.
// Pure functions; thread-safe.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/src/core/error.h"

namespace phorvex {

struct NaiveDateTime {
  int year = 1970;
  int month = 1;   // 1-12
  int day = 1;     // 1-31, valid for the month
  int hour = 0;    // 0-23
  int minute = 0;  // 0-59
  int second = 0;  // 0-59

  // Seconds since 1970-01-01 00:00:00, reading the date-time as UTC.
  int64_t seconds_since_epoch() const;
  // The inverse of seconds_since_epoch.
  static NaiveDateTime from_seconds_since_epoch(int64_t seconds);
  // "YYYY:MM:DD HH:MM:SS".
  std::string exif_text() const;

  auto operator<=>(const NaiveDateTime&) const = default;
};

// The parse error; what() says what was wrong ("input contains invalid characters", "premature
// end of input", "trailing input", "input is out of range").
class DateParseError : public Error {
 public:
  using Error::Error;
};

// Parses the whole text as "YYYY:MM:DD HH:MM:SS": four-digit year, two digits for each other
// part, one space. Leftover text, a missing part or an impossible date or time (February 30,
// February 29 outside a leap year, hour 24) throws DateParseError.
NaiveDateTime parse_exif_datetime(std::string_view text);

bool is_leap_year(int year);
int days_in_month(int year, int month);

}  // namespace phorvex
