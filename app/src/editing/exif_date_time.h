// Calendar arithmetic on metadata dates ("YYYY:MM:DD HH:MM:SS", no time zone): validation,
// formatting and checked shifting by a number of seconds. Pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace phorvex {

// A plain calendar date and time without time zone. Years 0000 to 9999 are representable.
struct CivilDateTime {
  int64_t year = 0;
  int month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// Reads the whole text with the pattern "%Y:%m:%d %H:%M:%S"; an impossible date or time, a
// missing part or text left over gives nothing.
std::optional<CivilDateTime> parse_exif_date_time(std::string_view text);

// "%Y:%m:%d %H:%M:%S", the year zero-padded to four digits.
std::string format_exif_date_time(const CivilDateTime& value);

// `value` moved by `delta_seconds` (negative moves back). Nothing when the shift overflows the
// arithmetic or the result falls outside the representable years.
std::optional<CivilDateTime> shift_date_time(const CivilDateTime& value, int64_t delta_seconds);

}  // namespace phorvex
