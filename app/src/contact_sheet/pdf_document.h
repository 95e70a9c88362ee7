// PdfDocument: one PDF being built in memory through libharu: a title, image objects, pages made
// from finished drawing-operation lists, and the serialised bytes. libharu's errors are recorded
// by its handler (nothing jumps); a failed image load answers no image, any other failure throws
// Error with libharu's error number. Texts go out in WinAnsi with the base-14 Helvetica fonts
// (not embedded); the characters WinAnsi lacks (Cyrillic, Greek, Japanese …) go out in an
// embedded TrueType font that has them (fallback_fonts.h), chosen run by run. A character that
// no installed font has, or a control character, becomes "?".
// Not thread-safe: one document per thread; separate documents are independent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <vector>

#include "app/src/contact_sheet/drawing_ops.h"
#include "app/src/contact_sheet/fallback_fonts.h"
#include "app/src/images/image.h"

namespace phorvex {

struct EmbeddedImage {
  PdfImageId id = 0;
  uint32_t width = 0;
  uint32_t height = 0;
};

class PdfDocument {
 public:
  explicit PdfDocument(const std::string& title);
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  // A 1- or 3-component JPEG, stored as it is (DCT-encoded).
  std::optional<EmbeddedImage> add_jpeg(std::string_view bytes);
  // Decoded 8-bit RGB pixels, stored compressed.
  std::optional<EmbeddedImage> add_pixels(const Image& image);

  // A page of `width` × `height` points whose media, crop and trim boxes are the whole page.
  void add_page(float width, float height, const DrawOps& ops);

  std::string serialize();

 private:
  std::optional<EmbeddedImage> keep(void* image);
  void check(const char* what);

  struct Impl;
  Impl* impl_;
};

// A stretch of text drawn in one font: the selected Helvetica (no font file; WinAnsi bytes) or a
// fallback TrueType font (UTF-8).
struct TextRun {
  std::optional<FontFile> font;
  std::string bytes;
  bool operator==(const TextRun&) const = default;
};

// `utf8` cut into runs: what WinAnsi can print stays with Helvetica, every other character goes to
// the first font that has it (the bold list for bold text); neighbours in one font share a run.
std::vector<TextRun> text_runs(std::string_view utf8, bool bold);

// UTF-8 to WinAnsi (code page 1252) bytes; control characters and characters the encoding lacks
// become "?", invalid UTF-8 sequences too.
std::string to_win_ansi(std::string_view utf8);

}  // namespace phorvex
