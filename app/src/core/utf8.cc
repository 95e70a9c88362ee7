/*
 * Validation and lossy decoding both walk the bytes by calling decode_utf8_at and moving on by the
 * length it returns, which is at least 1 even for ill-formed bytes, so their loops end.
 */
#include "app/src/core/utf8.h"

#include <cstdint>

namespace phorvex {

Utf8Char decode_utf8_at(std::string_view s, size_t i) {
  auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  uint8_t b0 = byte(i);
  if (b0 < 0x80) return {b0, 1, true};
  size_t need;
  // These bounds apply to the second byte alone: E0 and F0 raise lo against overlong forms, ED
  // lowers hi against surrogates, F4 against values past U+10FFFF.
  uint8_t lo = 0x80, hi = 0xBF;
  char32_t cp;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return {};
  }
  size_t k = 1;
  for (; k <= need; ++k) {
    if (i + k >= s.size()) break;
    uint8_t b = byte(i + k);
    uint8_t l = (k == 1) ? lo : 0x80;
    uint8_t h = (k == 1) ? hi : 0xBF;
    if (b < l || b > h) break;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (k == need + 1) return {cp, need + 1, true};
  // k counts the bytes accepted: a final E2 82 gives 2, but ED A0 80 gives 1 because A0 exceeds
  // 9F.
  return {0xFFFD, k, false};
}

bool is_valid_utf8(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    Utf8Char c = decode_utf8_at(bytes, i);
    if (!c.valid) return false;
    i += c.length;
  }
  return true;
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    Utf8Char c = decode_utf8_at(bytes, i);
    if (c.valid) {
      out.append(bytes.substr(i, c.length));
    } else {
      out.append("\xEF\xBF\xBD");
    }
    i += c.length;
  }
  return out;
}

}  // namespace phorvex
