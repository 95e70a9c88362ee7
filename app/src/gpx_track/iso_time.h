// Reading the ISO 8601 date-times of track points ("2021-06-01T10:00:00.5+02:00") as whole
// seconds since 1970-01-01T00:00:00 UTC. Pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace phorvex {

// The instant of `text`: "YYYY-MM-DDTHH:MM:SS", an optional fraction (dropped), then "Z", a
// "+HH:MM", "-HH:MM", "+HHMM" or "-HHMM" offset, or nothing (read as UTC). Nothing when the text
// is not such a date-time or names an impossible date or time.
std::optional<int64_t> parse_iso8601_seconds(std::string_view text);

}  // namespace phorvex
