// Locale-independent Unicode text helpers: White_Space trimming and full lower-casing.
// Pure functions; thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace phorvex {

// True for the characters with the Unicode White_Space property.
bool is_unicode_white_space(char32_t c);

// Removes leading and trailing Unicode White_Space. Input must be valid UTF-8.
std::string_view trim_white_space(std::string_view text);

// Full Unicode lower-case mapping of the whole string, independent of the process locale.
std::string unicode_lower(std::string_view text);

}  // namespace phorvex
