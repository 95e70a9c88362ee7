#include "app/src/contact_sheet/sheet_text.h"

#include <glib.h>
#include <pango/pango.h>

namespace phorvex {

bool is_plain_text(std::string_view utf8) {
  for (unsigned char c : utf8) {
    if (c >= 0xCC || c == '\r') return false;  // 0xCC leads the two bytes of U+0300 to U+033F
  }
  return true;
}

std::string drawable_text(std::string_view text) {
  const bool plain = g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr) &&
                     is_plain_text(text);
  if (plain) return std::string(text);
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  gchar* composed = g_utf8_normalize(valid, -1, G_NORMALIZE_NFC);
  std::string out(composed ? composed : valid);
  g_free(composed);
  g_free(valid);
  return out;
}

std::vector<size_t> cluster_boundaries(std::string_view utf8) {
  std::vector<size_t> boundaries{0};
  if (is_plain_text(utf8)) {
    for (size_t i = 1; i < utf8.size(); ++i) {
      if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) boundaries.push_back(i);
    }
    if (!utf8.empty()) boundaries.push_back(utf8.size());
    return boundaries;
  }
  const glong chars = g_utf8_strlen(utf8.data(), static_cast<gssize>(utf8.size()));
  if (chars <= 0) return boundaries;
  std::vector<PangoLogAttr> attrs(static_cast<size_t>(chars) + 1);
  pango_get_log_attrs(utf8.data(), static_cast<int>(utf8.size()), -1, pango_language_from_string("und"),
                      attrs.data(), static_cast<int>(attrs.size()));
  const char* p = utf8.data();
  for (glong i = 1; i < chars; ++i) {
    p = g_utf8_next_char(p);
    if (attrs[static_cast<size_t>(i)].is_cursor_position) {
      boundaries.push_back(static_cast<size_t>(p - utf8.data()));
    }
  }
  boundaries.push_back(utf8.size());
  return boundaries;
}

}  // namespace phorvex
