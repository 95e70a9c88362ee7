// Contact sheet PDFs: a list of photos laid out page after page on US Letter, as a grid of
// thumbnails with two caption lines ("classic") or as a table with labelled fields beside each
// thumbnail, in a dark or a light theme. Every page carries the title, "Page K of N" and a rule.
// The layout is worked out in 32-bit floats; a text's width is estimated as 0.6 × the font size
// per character, and a text that still measures wider than its place once drawn (wide glyphs:
// CJK, emoji …) is shortened further by the writer. Thumbnails are read from the files of the
// thumbnail map; a photo without one is drawn with a "No preview" box.
// Thread-safety: plain functions of their inputs; write_contact_sheet_pdf blocks (it reads the
// thumbnails, a few ahead on threads of its own, and writes the destination) and takes no lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/src/contact_sheet/contact_sheet_photo_input.h"
#include "app/src/contact_sheet/drawing_ops.h"
#include "app/src/contact_sheet/pdf_document.h"

namespace phorvex {

// Photo id → the path of its cached thumbnail.
using ThumbnailMap = std::unordered_map<int64_t, std::string>;

// A theme's colours and the page size.
struct PageStyle {
  Rgb background;
  Rgb text;
  Rgb muted;
  Rgb rule;
  Rgb stripe;
  Rgb placeholder;
  float width = 612;
  float height = 792;
};

PageStyle page_style(bool landscape, bool dark);

// Writes the sheet to `dest_path` (through a temporary file renamed over it, so a failed write
// leaves no partial file and an existing one intact) and answers the page count. Throws
// Error("couldn't write PDF: REASON"), or Error("Phorvex is quitting: the contact sheet stopped
// after 120 of 2,000 photos") when a request to stop (quit_request.h) comes before the last photo
// is drawn, leaving the destination as it was.
uint64_t write_contact_sheet_pdf(const std::vector<ContactSheetPhotoInput>& photos,
                                 const std::vector<std::string>& column_headers, bool table,
                                 bool landscape, bool dark, const ThumbnailMap& thumbnails,
                                 const std::string& dest_path);

// Sets the fill colour to the background and fills the rectangle.
void fill_page_background(DrawOps& ops, float x, float y, float width, float height,
                          const PageStyle& style);

// The title at the left, "Page K of N" ending about at the right margin, and a rule under both.
void draw_page_header(DrawOps& ops, const PageStyle& style, const std::string& title,
                      uint64_t page, uint64_t page_count);

// One text run (position, font and size, fill colour, text); nothing for an empty text.
void push_text(DrawOps& ops, const std::string& text, PdfFont font, Rgb color, float x, float y,
               float size);

// `fit_text` of the text for `width`, pushed like push_text; the writer cuts it further if its
// drawn width is still larger than `width`.
void push_fitted_text(DrawOps& ops, std::string_view text, PdfFont font, Rgb color, float x,
                      float y, float size, float width);

// The drawable text (valid UTF-8, NFC) shortened to floor(width / (size × 0.6)) characters (at
// least 3), its last one an ellipsis when it had to be cut. Characters are grapheme clusters: a
// letter with its signs and marks or an emoji sequence counts once and is kept or cut whole.
std::string fit_text(std::string_view text, float width, float size);

// A photo's thumbnail read and checked, ready to go into a document: a JPEG that decodes whole,
// kept as it is, or the decoded pixels of any other picture.
struct ThumbnailData {
  std::string jpeg;
  std::optional<Image> pixels;
};

// The photo's thumbnail, or nothing when the map has no entry or the file can't be read or
// decoded. Safe from any thread: the sheet reads the next photos' thumbnails while it draws.
std::optional<ThumbnailData> read_thumbnail(const ThumbnailMap& thumbnails, int64_t photo_id);

// The thumbnail as a new image object of `doc`; nothing for no thumbnail.
std::optional<EmbeddedImage> embed_thumbnail(PdfDocument& doc, const std::optional<ThumbnailData>& thumbnail);

}  // namespace phorvex
