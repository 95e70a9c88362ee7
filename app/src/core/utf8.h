// UTF-8 helpers: the one decoder of the code base (a character at a time, with Unicode's
// "maximal subpart" rule for ill-formed bytes), validation and lossy decoding of arbitrary bytes
// (file names, tool output).
// Pure functions; thread-safe.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace phorvex {

// One character of a byte string: the code point and byte length of the well-formed sequence at
// an offset, or, for ill-formed bytes, U+FFFD with the length of the maximal ill-formed subpart
// (at least 1) and `valid` false.
struct Utf8Char {
  char32_t code_point = 0xFFFD;
  size_t length = 1;
  bool valid = false;
};

// The character starting at `i` (which must be inside `bytes`).
Utf8Char decode_utf8_at(std::string_view bytes, size_t i);

bool is_valid_utf8(std::string_view bytes);

// Valid sequences are copied; every maximal invalid subpart becomes one U+FFFD.
std::string lossy_utf8(std::string_view bytes);

}  // namespace phorvex
