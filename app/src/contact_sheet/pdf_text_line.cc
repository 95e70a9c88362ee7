#include "app/src/contact_sheet/pdf_text_line.h"

#include <hb-ot.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "app/src/contact_sheet/sheet_faces.h"
#include "app/src/contact_sheet/sheet_text.h"

namespace phorvex {

// The glyph that carries the text of what is drawn without glyphs (colour glyphs as pictures,
// characters no font has as boxes): a full stop drawn almost transparent (cairo leaves out what
// draws nothing at all) and stretched over the width of the run, so that text readers find the
// run's text in its place on the line.
struct PdfTextLineWriter::Carrier {
  cairo_font_face_t* face = nullptr;
  unsigned long glyph = 0;
  double advance = 0;  // of the glyph at size 1
  ~Carrier() {
    if (face) cairo_font_face_destroy(face);
  }
  bool ready(cairo_t* cr) {
    if (face) return true;
    cairo_save(cr);
    cairo_select_font_face(cr, sheet_latin_family(), CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 1);
    cairo_scaled_font_t* scaled = cairo_get_scaled_font(cr);
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    if (cairo_scaled_font_text_to_glyphs(scaled, 0, 0, ".", 1, &glyphs, &count, nullptr, nullptr,
                                         nullptr) == CAIRO_STATUS_SUCCESS &&
        count == 1) {
      cairo_text_extents_t extents;
      cairo_scaled_font_glyph_extents(scaled, glyphs, 1, &extents);
      if (extents.x_advance > 0) {
        glyph = glyphs[0].index;
        advance = extents.x_advance;
        face = cairo_font_face_reference(cairo_scaled_font_get_font_face(scaled));
      }
    }
    cairo_glyph_free(glyphs);
    cairo_restore(cr);
    return face != nullptr;
  }
  // `text` over the `width` × `size` points from (x, y), where a picture of it is drawn.
  void show(cairo_t* cr, const std::string& text, double x, double y, double width, double size) {
    if (text.empty() || width <= 0 || !ready(cr)) return;
    cairo_save(cr);
    double r = 0, g = 0, b = 0;
    cairo_pattern_get_rgba(cairo_get_source(cr), &r, &g, &b, nullptr);
    cairo_set_source_rgba(cr, r, g, b, 1.0 / 255);
    cairo_set_font_face(cr, face);
    cairo_matrix_t matrix;
    cairo_matrix_init_scale(&matrix, width / advance, size);
    cairo_set_font_matrix(cr, &matrix);
    cairo_glyph_t carrier{glyph, x, y};
    cairo_text_cluster_t cluster{static_cast<int>(text.size()), 1};
    cairo_show_text_glyphs(cr, text.data(), static_cast<int>(text.size()), &carrier, 1, &cluster, 1,
                           cairo_text_cluster_flags_t{});
    cairo_restore(cr);
  }
};

namespace {

// Whether the font draws colour glyphs (emoji): those go into the PDF as pictures.
bool draws_colour_glyphs(PangoFont* font) {
  hb_font_t* hb = font ? pango_font_get_hb_font(font) : nullptr;
  if (!hb) return false;
  hb_face_t* face = hb_font_get_face(hb);
  return hb_ot_color_has_png(face) || hb_ot_color_has_layers(face) || hb_ot_color_has_svg(face);
}

// The glyphs of one shaped run from left to right, each grapheme cluster with the text it stands
// for, so that the PDF's text reads like a page set in visual order: a reader of right-to-left
// words turns them back into the order they were written in, and a letter with its vowel signs
// and marks, a ligature or an emoji sequence comes back whole and in its place, however the
// shaper ordered or positioned its glyphs (a Thai vowel under its consonant, a Devanagari sign
// drawn before its letter, Hebrew points).
struct GlyphRun {
  std::vector<cairo_glyph_t> glyphs;
  std::vector<cairo_text_cluster_t> clusters;
  std::string text;
  // The text of each cluster of several glyphs, carried over the cluster's place on the line
  // rather than by its glyphs: a reader spreads the characters of a cluster from its first
  // glyph to the end of its last one, which for a letter with marks is not where it stands.
  struct Carried {
    std::string text;
    double left = 0;
    double width = 0;
  };
  std::vector<Carried> carried;
  // The left edge and width of every character that no installed font has.
  std::vector<std::pair<double, double>> missing;
};

// The characters of a right-to-left cluster as they lie on the page, like the clusters around it.
std::string visual_order(const std::string& chars) {
  gchar* reversed = g_utf8_strreverse(chars.data(), static_cast<gssize>(chars.size()));
  std::string out(reversed);
  g_free(reversed);
  return out;
}

// The smallest span of whole grapheme clusters around [from, to), within [lo, hi).
std::pair<size_t, size_t> whole_clusters(const std::vector<size_t>& boundaries, size_t from,
                                         size_t to, size_t lo, size_t hi) {
  auto after = std::upper_bound(boundaries.begin(), boundaries.end(), from);
  const size_t start = after == boundaries.begin() ? lo : std::max(*std::prev(after), lo);
  auto end = std::lower_bound(boundaries.begin(), boundaries.end(), to);
  return {start, end == boundaries.end() ? hi : std::min(*end, hi)};
}

GlyphRun glyph_run(const PangoGlyphItem* run, const char* text,
                   const std::vector<size_t>& boundaries, double x, double y) {
  const PangoGlyphString* g = run->glyphs;
  const bool ellipsis = run->item->analysis.flags & PANGO_ANALYSIS_FLAG_IS_ELLIPSIS;
  const bool right_to_left = run->item->analysis.level % 2 == 1;
  const size_t item_start = static_cast<size_t>(run->item->offset);
  const size_t item_end = item_start + static_cast<size_t>(run->item->length);
  GlyphRun out;
  std::string inkless;  // the characters of leading clusters that draw nothing
  // The grapheme clusters being gathered: their span of the text, their place on the line and
  // their glyphs so far.
  size_t span_from = 0, span_to = 0;
  double span_left = 0, span_right = 0;
  int span_glyphs = 0;
  bool open = false;
  auto close_span = [&] {
    if (!open) return;
    open = false;
    std::string chars =
        ellipsis ? std::string("\u2026") : std::string(text + span_from, span_to - span_from);
    if (right_to_left) chars = visual_order(chars);
    if (span_glyphs == 0 && out.clusters.empty()) {
      inkless.append(chars);
    } else if (span_glyphs == 0 && out.clusters.back().num_bytes == 0) {
      out.carried.back().text.append(chars);
    } else if (span_glyphs == 0) {
      out.clusters.back().num_bytes += static_cast<int>(chars.size());
      out.text.append(chars);
    } else if (span_glyphs > 1) {
      out.clusters.push_back({0, span_glyphs});
      // A reader takes the marks that open a right-to-left run on the left for left-to-right
      // text: a right-to-left mark keeps them with their letter.
      const bool opens_with_mark = g_unichar_ismark(g_utf8_get_char(chars.c_str()));
      if (right_to_left && out.carried.empty() && out.text.empty() && opens_with_mark) {
        chars.insert(0, "\u200F");
      }
      out.carried.push_back({inkless + chars, span_left, span_right - span_left});
      inkless.clear();
    } else {
      out.clusters.push_back({static_cast<int>(inkless.size() + chars.size()), span_glyphs});
      out.text.append(inkless).append(chars);
      inkless.clear();
    }
  };
  double pen = x;
  for (int i = 0; i < g->num_glyphs;) {
    // A shaper's cluster: the glyphs from i that share one place in the text.
    int end = i + 1;
    while (end < g->num_glyphs && g->log_clusters[end] == g->log_clusters[i]) ++end;
    int cluster_glyphs = 0;
    const double left = pen;
    for (int k = i; k < end; ++k) {
      const PangoGlyphInfo& info = g->glyphs[k];
      if (info.glyph & PANGO_GLYPH_UNKNOWN_FLAG) {
        out.missing.push_back({pen, info.geometry.width / double(PANGO_SCALE)});
      } else if (info.glyph != PANGO_GLYPH_EMPTY) {
        out.glyphs.push_back({info.glyph, pen + info.geometry.x_offset / double(PANGO_SCALE),
                              y + info.geometry.y_offset / double(PANGO_SCALE)});
        ++cluster_glyphs;
      }
      pen += info.geometry.width / double(PANGO_SCALE);
    }
    // Its characters run from its start to the start of the next cluster in the text, widened
    // to whole grapheme clusters; an ellipsis stands for the whole cut as one cluster.
    const size_t from = item_start + static_cast<size_t>(g->log_clusters[i]);
    size_t to = item_end;
    for (int k = 0; k < g->num_glyphs; ++k) {
      const size_t start = item_start + static_cast<size_t>(g->log_clusters[k]);
      if (start > from && start < to) to = start;
    }
    const auto [span_start, span_end] =
        ellipsis ? std::pair{item_start, item_end}
                 : whole_clusters(boundaries, from, to, item_start, item_end);
    if (open && span_start < span_to && span_end > span_from) {
      span_from = std::min(span_from, span_start);
      span_to = std::max(span_to, span_end);
      span_right = pen;
      span_glyphs += cluster_glyphs;
    } else {
      close_span();
      open = true;
      span_from = span_start;
      span_to = span_end;
      span_left = left;
      span_right = pen;
      span_glyphs = cluster_glyphs;
    }
    i = end;
  }
  close_span();
  if (out.clusters.empty()) out.text = inkless;
  return out;
}

// An empty box where a character that no font has would stand.
void draw_missing(cairo_t* cr, const std::vector<std::pair<double, double>>& missing, double y, double size) {
  if (missing.empty()) return;
  cairo_save(cr);
  cairo_set_line_width(cr, size * 0.06);
  for (const auto& [left, width] : missing) {
    cairo_rectangle(cr, left + width * 0.15, y - size * 0.7, width * 0.7, size * 0.7);
  }
  cairo_stroke(cr);
  cairo_restore(cr);
}

// Colour glyphs drawn into a picture of four pixels a point and placed where they belong: the
// PDF surface would otherwise turn the whole area they cover into a picture of its own.
void draw_as_picture(cairo_t* cr, cairo_scaled_font_t* scaled, const std::vector<cairo_glyph_t>& glyphs) {
  constexpr double kPixelsPerPoint = 4;
  cairo_text_extents_t ink;
  cairo_scaled_font_glyph_extents(scaled, glyphs.data(), static_cast<int>(glyphs.size()), &ink);
  if (ink.width <= 0 || ink.height <= 0) return;
  const double left = glyphs[0].x + ink.x_bearing;
  const double top = glyphs[0].y + ink.y_bearing;
  cairo_surface_t* picture = cairo_image_surface_create(
      CAIRO_FORMAT_ARGB32, static_cast<int>(std::ceil(ink.width * kPixelsPerPoint)) + 2,
      static_cast<int>(std::ceil(ink.height * kPixelsPerPoint)) + 2);
  cairo_t* pcr = cairo_create(picture);
  cairo_scale(pcr, kPixelsPerPoint, kPixelsPerPoint);
  cairo_translate(pcr, 1 / kPixelsPerPoint - left, 1 / kPixelsPerPoint - top);
  cairo_set_scaled_font(pcr, scaled);
  cairo_show_glyphs(pcr, glyphs.data(), static_cast<int>(glyphs.size()));
  cairo_destroy(pcr);
  cairo_save(cr);
  cairo_translate(cr, left - 1 / kPixelsPerPoint, top - 1 / kPixelsPerPoint);
  cairo_scale(cr, 1 / kPixelsPerPoint, 1 / kPixelsPerPoint);
  cairo_set_source_surface(cr, picture, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(picture);
}

}  // namespace

// One run of a laid-out line, placed from the left end of the line's baseline.
struct PdfTextLineWriter::Run {
  GlyphRun glyphs;
  cairo_scaled_font_t* font = nullptr;  // referenced; none when the run draws no glyphs
  bool colour = false;
  double left = 0;
  double width = 0;

  Run() = default;
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;
  ~Run() {
    if (font) cairo_scaled_font_destroy(font);
  }
};

struct PdfTextLineWriter::Line {
  std::vector<std::unique_ptr<Run>> runs;
  double size = 0;
};

PdfTextLineWriter::PdfTextLineWriter() : carrier_(std::make_unique<Carrier>()) {}

PdfTextLineWriter::~PdfTextLineWriter() = default;

std::shared_ptr<const PdfTextLineWriter::Line> PdfTextLineWriter::first_line(PangoLayout* layout,
                                                                             double size) {
  auto out = std::make_shared<Line>();
  out->size = size;
  PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
  const char* text = pango_layout_get_text(layout);
  const std::vector<size_t> boundaries = cluster_boundaries(text);
  double left = 0;
  for (GSList* l = line ? line->runs : nullptr; l; l = l->next) {
    auto* run = static_cast<PangoGlyphItem*>(l->data);
    auto laid = std::make_unique<Run>();
    laid->left = left;
    laid->width = pango_glyph_string_get_width(run->glyphs) / double(PANGO_SCALE);
    laid->glyphs = glyph_run(run, text, boundaries, left, 0);
    PangoFont* font = run->item->analysis.font;
    if (font && !laid->glyphs.glyphs.empty()) {
      laid->font =
          cairo_scaled_font_reference(pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font)));
      laid->colour = draws_colour_glyphs(font);
    }
    left += laid->width;
    out->runs.push_back(std::move(laid));
  }
  return out;
}

void PdfTextLineWriter::show(cairo_t* cr, const Line& line, double x, double y) {
  // The line is laid out from the left end of its baseline: it is drawn from (x, y) by moving
  // the origin there.
  cairo_save(cr);
  cairo_translate(cr, x, y);
  const double size = line.size;
  for (const auto& run : line.runs) {
    const GlyphRun& glyphs = run->glyphs;
    draw_missing(cr, glyphs.missing, 0, size);
    if (glyphs.glyphs.empty()) {
      // Nothing drawn: the text is kept all the same.
      carrier_->show(cr, glyphs.text, run->left, 0, run->width, size);
    } else if (run->font && run->colour) {
      draw_as_picture(cr, run->font, glyphs.glyphs);
      carrier_->show(cr, glyphs.text, run->left, 0, run->width, size);
    } else if (run->font) {
      cairo_set_scaled_font(cr, run->font);
      cairo_show_text_glyphs(cr, glyphs.text.data(), static_cast<int>(glyphs.text.size()),
                             glyphs.glyphs.data(), static_cast<int>(glyphs.glyphs.size()),
                             glyphs.clusters.data(), static_cast<int>(glyphs.clusters.size()),
                             cairo_text_cluster_flags_t{});
      for (const GlyphRun::Carried& c : glyphs.carried) {
        carrier_->show(cr, c.text, c.left, 0, c.width, size);
      }
    }
  }
  cairo_restore(cr);
}

}  // namespace phorvex
