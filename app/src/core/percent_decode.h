// Percent-encoding: decoding the %XX escapes of URLs (asset and page addresses, mail links).
// Pure functions; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace phorvex {

// The value of one hexadecimal digit, or -1 when `c` is none.
int hex_digit_value(char c);

// Decodes %XX escapes; nullopt for a malformed escape or a decoded NUL byte.
std::optional<std::string> percent_decode(std::string_view text);

}  // namespace phorvex
