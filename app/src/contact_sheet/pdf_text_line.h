// PdfTextLineWriter: draws a line of text laid out by Pango onto a cairo PDF context so that it
// both looks right and reads back right. The glyphs of each run go in from left to right, each
// grapheme cluster with the characters it stands for, as on a page set in visual order: text
// readers turn right-to-left words back into the order they were written in, and a letter comes
// back with its signs, marks and ligatures in text order wherever the shaper put their glyphs.
// Colour glyphs (emoji) go in as pictures, their text carried by an almost invisible glyph
// stretched over them; a character that no installed font has is drawn as an empty box and kept
// in the text.
// Not thread-safe: one writer per document, used on one thread.
#pragma once

#include <cairo.h>
#include <pango/pango.h>

#include <memory>

namespace phorvex {

class PdfTextLineWriter {
 public:
  PdfTextLineWriter();
  ~PdfTextLineWriter();
  PdfTextLineWriter(const PdfTextLineWriter&) = delete;
  PdfTextLineWriter& operator=(const PdfTextLineWriter&) = delete;

  // A laid-out line, which can be shown any number of times, anywhere.
  struct Line;

  // The first line of `layout`, laid out; `size` is the layout's font size in points.
  std::shared_ptr<const Line> first_line(PangoLayout* layout, double size);

  // The line with the left end of its baseline at (x, y) in cairo's user space, in the
  // context's current colour.
  void show(cairo_t* cr, const Line& line, double x, double y);

 private:
  struct Carrier;
  struct Run;
  std::unique_ptr<Carrier> carrier_;
};

}  // namespace phorvex
