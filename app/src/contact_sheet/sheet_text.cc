#include "app/src/contact_sheet/sheet_text.h"

#include <glib.h>

#include "app/src/contact_sheet/grapheme_clusters.h"

namespace phorvex {

bool is_plain_text(std::string_view utf8) {
  for (size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    // 0xCC leads the two bytes of U+0300 to U+033F; 0xC2 followed by 0x80 to 0x9F are the C1
    // controls, the next-line control U+0085 among them.
    if (c >= 0xCC || c < 0x20 || c == 0x7F) return false;
    if (c == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) < 0xA0) return false;
  }
  return true;
}

namespace {

// Whether the character at `p` breaks a line or is a tab, and its length in bytes: a carriage
// return and a line feed together count as one line break.
size_t line_break_at(std::string_view text, size_t p) {
  const unsigned char c = static_cast<unsigned char>(text[p]);
  if (c == '\r') return text.compare(p, 2, "\r\n") == 0 ? 2 : 1;
  if (c == '\n' || c == '\t' || c == '\v' || c == '\f') return 1;
  if (text.compare(p, 2, "\u0085") == 0) return 2;
  if (text.compare(p, 3, "\u2028") == 0 || text.compare(p, 3, "\u2029") == 0) return 3;
  return 0;
}

// Whether a character is one no text should hold: U+FDD0 to U+FDEF and the last two of each
// plane. PDF writers and readers refuse them as not being UTF-8.
bool is_noncharacter(gunichar c) { return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE; }

// Whether a character is a control character that breaks no line (escape, bell, delete, the C1
// controls): no font draws them but as a box, and they would be read back raw.
bool is_control(gunichar c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

// A valid UTF-8 text with each line break, tab and other control character replaced by one
// space and each noncharacter by U+FFFD.
std::string drawable_characters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t p = 0; p < text.size();) {
    if (const size_t n = line_break_at(text, p)) {
      out.push_back(' ');
      p += n;
      continue;
    }
    const char* at = text.data() + p;
    const size_t n = static_cast<size_t>(g_utf8_next_char(at) - at);
    const gunichar c = g_utf8_get_char(at);
    if (is_control(c)) {
      out.push_back(' ');
    } else if (is_noncharacter(c)) {
      out.append("\uFFFD");
    } else {
      out.append(at, n);
    }
    p += n;
  }
  return out;
}

}  // namespace

std::string drawable_text(std::string_view text) {
  const bool plain = g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr) &&
                     is_plain_text(text);
  if (plain) return std::string(text);
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  gchar* composed = g_utf8_normalize(valid, -1, G_NORMALIZE_NFC);
  std::string out = drawable_characters(composed ? composed : valid);
  g_free(composed);
  g_free(valid);
  return out;
}

std::vector<size_t> cluster_boundaries(std::string_view utf8) {
  if (!is_plain_text(utf8)) return grapheme_cluster_starts(utf8);
  std::vector<size_t> boundaries{0};
  for (size_t i = 1; i < utf8.size(); ++i) {
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) boundaries.push_back(i);
  }
  if (!utf8.empty()) boundaries.push_back(utf8.size());
  return boundaries;
}

}  // namespace phorvex
