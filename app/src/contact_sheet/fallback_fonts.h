// The installed TrueType font that draws a character the built-in Helvetica can't (one outside
// WinAnsi): fontconfig's fonts in their order of preference for DejaVu Sans (regular or bold), the
// first whose character set holds the character. So Cyrillic and Greek come from DejaVu Sans, and
// Japanese from whichever installed font covers it (IPAGothic on a machine set up by the
// project's install script). Colour (emoji) fonts and outlines other than TrueType are passed over:
// the PDF writer embeds TrueType fonts only.
// Thread-safe: fontconfig's list is read once, then only looked at.
#pragma once

#include <optional>
#include <string>

namespace phorvex {

struct FontFile {
  std::string path;
  int index = 0;  // the face inside a TrueType collection
  bool operator==(const FontFile&) const = default;
};

// None when no installed font covers `c`.
std::optional<FontFile> fallback_font_for(char32_t c, bool bold);

}  // namespace phorvex
