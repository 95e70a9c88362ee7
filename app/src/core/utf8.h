// UTF-8 helpers: validation and lossy decoding of arbitrary bytes (file names, tool output).
// Pure functions; thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace phorvex {

bool is_valid_utf8(std::string_view bytes);

// Valid sequences are copied; every maximal invalid subpart becomes one U+FFFD.
std::string lossy_utf8(std::string_view bytes);

}  // namespace phorvex
