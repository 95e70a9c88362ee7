#include "app/src/core/unicode_text.h"

#include <glib.h>

#include "app/src/core/utf8.h"

namespace phorvex {

bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

namespace {

// Start of the character that ends at `end`, not before `floor`.
size_t previous_char_start(std::string_view text, size_t end, size_t floor) {
  size_t k = end - 1;
  while (k > floor && (static_cast<unsigned char>(text[k]) & 0xC0) == 0x80) --k;
  return k;
}

bool is_letter_at(std::string_view text, size_t i) {
  return g_unichar_isalpha(decode_utf8_at(text, i).code_point);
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
    Utf8Char c = decode_utf8_at(text, start);
    if (!is_unicode_white_space(c.code_point)) break;
    start += c.length;
  }
  size_t end = text.size();
  while (end > start) {
    size_t k = previous_char_start(text, end, start);
    if (!is_unicode_white_space(decode_utf8_at(text, k).code_point)) break;
    end = k;
  }
  return text.substr(start, end - start);
}

std::string unicode_lower(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    Utf8Char ch = decode_utf8_at(text, i);
    char32_t c = ch.code_point;
    size_t len = ch.length;
    if (c == 0x0130) {
      // LATIN CAPITAL LETTER I WITH DOT ABOVE lower-cases to "i" + COMBINING DOT ABOVE.
      out.append("i\xCC\x87");
    } else if (c == 0x03A3) {
      // Final sigma: a capital sigma preceded by a letter and not followed by one.
      bool before = i > 0 && is_letter_at(text, previous_char_start(text, i, 0));
      bool after = i + len < text.size() && is_letter_at(text, i + len);
      append_utf8(out, (before && !after) ? 0x03C2 : 0x03C3);
    } else {
      append_utf8(out, g_unichar_tolower(c));
    }
    i += len;
  }
  return out;
}

}  // namespace phorvex
