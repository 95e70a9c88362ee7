#include "app/src/core/unicode_text.h"

#include <glib.h>

namespace phorvex {

bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

namespace {

// Decodes the character starting at `i` of valid UTF-8; sets `len`.
char32_t decode_at(std::string_view s, size_t i, size_t& len) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  if (c < 0x80) { len = 1; return c; }
  if ((c >> 5) == 0x6 && i + 1 < s.size()) { len = 2; return ((c & 0x1F) << 6) | (b(i + 1) & 0x3F); }
  if ((c >> 4) == 0xE && i + 2 < s.size()) {
    len = 3;
    return ((c & 0x0F) << 12) | ((b(i + 1) & 0x3F) << 6) | (b(i + 2) & 0x3F);
  }
  if (i + 3 < s.size()) {
    len = 4;
    return ((c & 0x07) << 18) | ((b(i + 1) & 0x3F) << 12) | ((b(i + 2) & 0x3F) << 6) |
           (b(i + 3) & 0x3F);
  }
  len = 1;
  return 0xFFFD;
}

void append_utf8(std::string& out, gunichar c) {
  char buf[8];
  gint n = g_unichar_to_utf8(c, buf);
  out.append(buf, static_cast<size_t>(n));
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t len = 1;
    char32_t c = decode_at(text, start, len);
    if (!is_unicode_white_space(c)) break;
    start += len;
  }
  size_t end = text.size();
  while (end > start) {
    // Step back to the start of the last character.
    size_t k = end - 1;
    while (k > start && (static_cast<unsigned char>(text[k]) & 0xC0) == 0x80) --k;
    size_t len = 1;
    char32_t c = decode_at(text, k, len);
    if (!is_unicode_white_space(c)) break;
    end = k;
  }
  return text.substr(start, end - start);
}

std::string unicode_lower(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    size_t len = 1;
    char32_t c = decode_at(text, i, len);
    if (c == 0x0130) {
      // LATIN CAPITAL LETTER I WITH DOT ABOVE lower-cases to "i" + COMBINING DOT ABOVE.
      out.append("i\xCC\x87");
    } else if (c == 0x03A3) {
      // Final sigma: a capital sigma preceded by a letter and not followed by one.
      bool before = i > 0 && g_unichar_isalpha(g_utf8_get_char(
                                 g_utf8_prev_char(text.data() + i)));
      bool after = i + len < text.size() &&
                   g_unichar_isalpha(g_utf8_get_char(text.data() + i + len));
      append_utf8(out, (before && !after) ? 0x03C2 : 0x03C3);
    } else {
      append_utf8(out, g_unichar_tolower(c));
    }
    i += len;
  }
  return out;
}

}  // namespace phorvex
