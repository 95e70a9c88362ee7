// Locale-independent number texts. Pure functions; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace phorvex {

// Shortest text that reads back to the same double, as JSON writes it: "8.0", "0.1", "1e-07".
// Non-finite values give "null".
std::string json_number_text(double value);

// Shortest round-trip decimal without exponent, as handed to ExifTool: 8 -> "8", 1e-7 -> "0.0000001".
std::string plain_number_text(double value);

// Parses a whole decimal double ("1.5", "-2", "3e2"), independent of the locale. Leading/trailing
// garbage fails. Out of range, the value decides: an overflow is an infinity, an underflow 0 (or
// the nearest subnormal). Non-finite results are returned as they are (callers decide).
std::optional<double> parse_double(std::string_view text);

// Parses a whole decimal signed 64-bit integer; overflow or garbage fails.
std::optional<long long> parse_int64(std::string_view text);

}  // namespace phorvex
