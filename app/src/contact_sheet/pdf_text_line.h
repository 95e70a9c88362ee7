// PdfTextLineWriter: draws a line of text laid out by Pango onto a cairo PDF context so that it
// both looks right and reads back right in every PDF reader. Each glyph run goes to cairo as
// glyphs with their text and cluster map, and every glyph drawn as text stands for exactly one
// text in the whole document, so readers that go by the fonts' character maps alone read the
// same as those that honour marked-up replacement text:
// - a glyph that is one grapheme cluster carries that cluster's characters;
// - a cluster of several glyphs whose characters each have their own glyph, in reading order,
//   is written glyph by glyph; any other cluster (a conjunct, a vowel sign drawn before its
//   consonant) has one of its glyphs carry all of its characters, the others drawn as outlines;
// - a vowel sign drawn in two parts, around its consonant, is written as its canonical parts,
//   each part's glyph carrying one, so that no glyph of the word goes without text;
// - a glyph needed with a second text is drawn from a second copy of its face;
// - a mark without an advance of its own never starts right of the pen, where the next letter
//   starts, so that readers that order a line by where glyphs start keep it with its letter.
// Right-to-left runs are written in visual order, each cluster's characters reversed, as a page
// set by hand: readers turn them back into the order they were written in. Colour glyphs
// (emoji) go in as pictures and a character that no installed font has as an empty box; neither
// adds any text.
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
  struct Faces;
  struct Run;
  std::unique_ptr<Faces> faces_;
};

}  // namespace phorvex
