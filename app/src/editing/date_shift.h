// Moving a capture date by a number of seconds as plain calendar arithmetic (no time zone, no
// daylight saving), checked for overflow. Pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/src/exiftool/exif_datetime.h"

namespace phorvex {

// `value` moved by `delta_seconds` (negative moves back); nothing when the sum overflows or the
// result falls outside the years 0000 to 9999, which the date text can hold.
std::optional<NaiveDateTime> shift_date_time(const NaiveDateTime& value, int64_t delta_seconds);

// The date text moved by `delta_seconds`, or nothing when the text is not a date or the result
// cannot be represented.
std::optional<std::string> shifted_date_text(std::string_view date_taken, int64_t delta_seconds);

}  // namespace phorvex
