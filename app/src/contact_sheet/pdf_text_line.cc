#include "app/src/contact_sheet/pdf_text_line.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-font.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/src/contact_sheet/sheet_text.h"

namespace phorvex {

namespace {

// FreeType for the copies of faces; FreeType wants one thread at a time in a library.
struct FreeType {
  std::mutex mutex;
  FT_Library library = nullptr;
  static FreeType& get() {
    static FreeType* instance = [] {
      auto* f = new FreeType;
      if (FT_Init_FreeType(&f->library) != 0) f->library = nullptr;
      return f;
    }();
    return *instance;
  }
};

void done_face(void* face) {
  FreeType& ft = FreeType::get();
  std::lock_guard<std::mutex> lock(ft.mutex);
  FT_Done_Face(static_cast<FT_Face>(face));
}

// A face of its own for the font file: cairo gives it a font of its own in the PDF, whose glyphs
// carry texts of their own.
cairo_font_face_t* face_copy(const std::string& file, int index, bool embolden) {
  FreeType& ft = FreeType::get();
  FT_Face face = nullptr;
  {
    std::lock_guard<std::mutex> lock(ft.mutex);
    if (!ft.library || FT_New_Face(ft.library, file.c_str(), index, &face) != 0) return nullptr;
  }
  cairo_font_face_t* copy = cairo_ft_font_face_create_for_ft_face(face, 0);
  static const cairo_user_data_key_t kFace{};
  if (cairo_font_face_set_user_data(copy, &kFace, face, done_face) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(copy);
    done_face(face);
    return nullptr;
  }
  if (embolden) cairo_ft_font_face_set_synthesize(copy, CAIRO_FT_SYNTHESIZE_BOLD);
  return copy;
}

// The font file behind a Pango font, as "path\nindex"; empty when it has none.
struct FontFile {
  std::string path;
  int index = 0;
  bool embolden = false;
  std::string key() const { return path + "\n" + std::to_string(index); }
};

FontFile font_file(PangoFont* font) {
  FontFile out;
  if (!PANGO_IS_FC_FONT(font)) return out;
  FcPattern* pattern = pango_fc_font_get_pattern(PANGO_FC_FONT(font));
  FcChar8* file = nullptr;
  if (!pattern || FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch) return out;
  out.path = reinterpret_cast<const char*>(file);
  FcPatternGetInteger(pattern, FC_INDEX, 0, &out.index);
  FcBool embolden = FcFalse;
  FcPatternGetBool(pattern, FC_EMBOLDEN, 0, &embolden);
  out.embolden = embolden;
  return out;
}

// Whether the font draws colour glyphs (emoji): those go into the PDF as pictures.
bool draws_colour_glyphs(PangoFont* font) {
  hb_font_t* hb = font ? pango_font_get_hb_font(font) : nullptr;
  if (!hb) return false;
  hb_face_t* face = hb_font_get_face(hb);
  return hb_ot_color_has_png(face) || hb_ot_color_has_layers(face) || hb_ot_color_has_svg(face);
}

// The smallest span of whole grapheme clusters around [from, to), within [lo, hi).
std::pair<size_t, size_t> whole_clusters(const std::vector<size_t>& boundaries, size_t from,
                                         size_t to, size_t lo, size_t hi) {
  auto after = std::upper_bound(boundaries.begin(), boundaries.end(), from);
  const size_t start = after == boundaries.begin() ? lo : std::max(*std::prev(after), lo);
  auto end = std::lower_bound(boundaries.begin(), boundaries.end(), to);
  return {start, end == boundaries.end() ? hi : std::min(*end, hi)};
}

// A span of whole grapheme clusters of a run: its characters as written and the glyphs that
// draw them, left to right.
struct Span {
  std::string text;
  std::vector<cairo_glyph_t> glyphs;
  std::vector<std::pair<double, double>> boxes;  // left edge and width of each missing character
};

// The glyphs of a shaped run from left to right, gathered into spans of whole grapheme
// clusters; where a character no font has stands, an empty box (its left edge and width).
struct ShapedRun {
  std::vector<Span> spans;
  std::vector<cairo_glyph_t> glyphs;
  std::vector<std::pair<double, double>> missing;
};

ShapedRun shaped_run(const PangoGlyphItem* run, const char* text,
                     const std::vector<size_t>& boundaries, double x) {
  const PangoGlyphString* g = run->glyphs;
  const bool ellipsis = run->item->analysis.flags & PANGO_ANALYSIS_FLAG_IS_ELLIPSIS;
  const bool right_to_left = run->item->analysis.level % 2 == 1;
  const size_t item_start = static_cast<size_t>(run->item->offset);
  const size_t item_end = item_start + static_cast<size_t>(run->item->length);
  ShapedRun out;
  size_t span_from = 0, span_to = 0;
  bool open = false;
  auto close_span = [&] {
    if (!open) return;
    open = false;
    out.spans.back().text =
        ellipsis ? std::string("\u2026") : std::string(text + span_from, span_to - span_from);
  };
  double pen = x;
  for (int i = 0; i < g->num_glyphs;) {
    // A shaper's cluster: the glyphs from i that share one place in the text.
    int end = i + 1;
    while (end < g->num_glyphs && g->log_clusters[end] == g->log_clusters[i]) ++end;
    std::vector<cairo_glyph_t> glyphs;
    std::vector<std::pair<double, double>> boxes;
    for (int k = i; k < end; ++k) {
      const PangoGlyphInfo& info = g->glyphs[k];
      if (info.glyph & PANGO_GLYPH_UNKNOWN_FLAG) {
        boxes.push_back({pen, info.geometry.width / double(PANGO_SCALE)});
        out.missing.push_back(boxes.back());
      } else if (info.glyph != PANGO_GLYPH_EMPTY) {
        // A mark without an advance of its own (a vowel sign above or below, an asat) that the
        // shaper nudges right in a left-to-right run would stand, for readers that order a line
        // by where each glyph starts, after the letter that follows it: it stays where the pen
        // is, a fraction of a point from its nudged place.
        int x_offset = info.geometry.x_offset;
        if (info.geometry.width == 0 && x_offset > 0 && !right_to_left) x_offset = 0;
        glyphs.push_back({info.glyph, pen + x_offset / double(PANGO_SCALE),
                          info.geometry.y_offset / double(PANGO_SCALE)});
      }
      pen += info.geometry.width / double(PANGO_SCALE);
    }
    out.glyphs.insert(out.glyphs.end(), glyphs.begin(), glyphs.end());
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
    } else {
      close_span();
      open = true;
      span_from = span_start;
      span_to = span_end;
      out.spans.emplace_back();
    }
    Span& span = out.spans.back();
    span.glyphs.insert(span.glyphs.end(), glyphs.begin(), glyphs.end());
    span.boxes.insert(span.boxes.end(), boxes.begin(), boxes.end());
    i = end;
  }
  close_span();
  return out;
}

// The glyphs of a face that its character map gives for some character. Such a glyph carries
// more than one character only through replacement text that many readers pass over (they read
// the character of the map instead), so it is given one character at most.
class MappedGlyphs {
 public:
  explicit MappedGlyphs(hb_font_t* hb) {
    hb_set_t* unicodes = hb_set_create();
    hb_face_collect_unicodes(hb_font_get_face(hb), unicodes);
    for (hb_codepoint_t c = HB_SET_VALUE_INVALID; hb_set_next(unicodes, &c);) {
      hb_codepoint_t glyph = 0;
      if (hb_font_get_nominal_glyph(hb, c, &glyph)) glyphs_.push_back(glyph);
    }
    hb_set_destroy(unicodes);
    std::sort(glyphs_.begin(), glyphs_.end());
  }
  bool contains(unsigned long glyph) const {
    return std::binary_search(glyphs_.begin(), glyphs_.end(), static_cast<hb_codepoint_t>(glyph));
  }

 private:
  std::vector<hb_codepoint_t> glyphs_;
};

// The glyphs of a span that carry its text, each with its part, in the order they go into the
// PDF; the other glyphs of the span are drawn as outlines. The parts follow each other in the
// order of the text, so every reader finds the characters in order, each glyph keeping its own
// character where it can. Empty when the span's glyphs can't share out its text that way.
struct Piece {
  size_t glyph;
  std::string text;
};

// The text shared out over the glyphs as its characters are written, and what that costs.
struct Sharing {
  std::vector<Piece> pieces;
  int cost = 0;
};

Sharing share_out(const std::vector<cairo_glyph_t>& glyphs, const std::string& text, hb_font_t* hb,
                  const MappedGlyphs& mapped) {
  std::vector<size_t> starts;  // of the characters, and the end
  for (const char* p = text.c_str(); *p; p = g_utf8_next_char(p)) starts.push_back(p - text.c_str());
  starts.push_back(text.size());
  const size_t n = glyphs.size(), m = starts.size() - 1;
  auto own = [&](size_t k, size_t c) {
    hb_codepoint_t glyph = 0;
    return hb_font_get_nominal_glyph(hb, g_utf8_get_char(text.c_str() + starts[c]), &glyph) &&
           glyph == glyphs[k].index;
  };
  // Invisible characters (joiners, variation selectors) may go without a glyph of their own.
  auto invisible = [&](size_t c) {
    const gunichar u = g_utf8_get_char(text.c_str() + starts[c]);
    return g_unichar_type(u) == G_UNICODE_FORMAT || (u >= 0xFE00 && u <= 0xFE0F) ||
           (u >= 0xE0100 && u <= 0xE01EF);
  };
  // cost[k][c]: the least cost of giving glyphs k.. the characters c..; an outline costs most,
  // an invisible character left out less, a glyph given another character than its own little.
  // The first glyph (a vowel sign drawn before its consonant) is an outline only where nothing
  // else will do: ink without text ahead of a word widens, for readers that find columns by the
  // gaps between texts, the space before it into a gap between columns.
  // choice[k][c]: how many characters glyph k takes there, or kSkip for leaving character c out.
  constexpr int kNone = 1 << 20, kOutline = 16, kFirstOutline = 64, kLeftOut = 4, kOther = 1;
  constexpr size_t kSkip = SIZE_MAX;
  std::vector<std::vector<int>> cost(n + 1, std::vector<int>(m + 1, kNone));
  std::vector<std::vector<size_t>> choice(n + 1, std::vector<size_t>(m + 1, 0));
  for (size_t k = n + 1; k-- > 0;) {
    for (size_t c = m + 1; c-- > 0;) {
      if (k == n && c == m) {
        cost[k][c] = 0;
        continue;
      }
      auto consider = [&](size_t next_k, size_t next_c, int price, size_t chars) {
        if (next_c > m || cost[next_k][next_c] >= kNone) return;
        if (cost[next_k][next_c] + price < cost[k][c]) {
          cost[k][c] = cost[next_k][next_c] + price;
          choice[k][c] = chars;
        }
      };
      if (c < m && invisible(c)) consider(k, c + 1, kLeftOut, kSkip);
      if (k == n) continue;
      // At equal cost the text goes to the earlier glyph: the text then runs on without a gap.
      if (c < m) consider(k + 1, c + 1, own(k, c) ? 0 : kOther, 1);
      if (!mapped.contains(glyphs[k].index)) {
        for (size_t chars = 2; c + chars <= m; ++chars) consider(k + 1, c + chars, kOther, chars);
      }
      consider(k + 1, c, k == 0 ? kFirstOutline : kOutline, 0);
    }
  }
  Sharing out{{}, cost[0][0]};
  if (out.cost >= kNone) return out;
  for (size_t k = 0, c = 0; k < n || c < m;) {
    const size_t chars = choice[k][c];
    if (chars == kSkip) {
      ++c;
      continue;
    }
    if (chars > 0) out.pieces.push_back({k, text.substr(starts[c], starts[c + chars] - starts[c])});
    c += chars;
    ++k;
  }
  return out;
}

// Each character of a text replaced by its canonical decomposition, in place: a vowel sign in
// two parts (the o of Sinhala, Tamil or Malayalam) becomes its two parts, which readers compose
// again.
std::string decomposed(const std::string& text) {
  std::string out;
  for (const char* p = text.c_str(); *p; p = g_utf8_next_char(p)) {
    gunichar parts[G_UNICHAR_MAX_DECOMPOSITION_LENGTH];
    const gsize count = g_unichar_fully_decompose(g_utf8_get_char(p), FALSE, parts, G_N_ELEMENTS(parts));
    for (gsize i = 0; i < count; ++i) {
      char utf8[6];
      out.append(utf8, static_cast<size_t>(g_unichar_to_utf8(parts[i], utf8)));
    }
  }
  return out;
}

std::vector<Piece> pieces_of(const Span& span, hb_font_t* hb, const MappedGlyphs& mapped) {
  if (span.glyphs.empty() || span.text.empty()) return {};
  Sharing as_written = share_out(span.glyphs, span.text, hb, mapped);
  // A vowel sign drawn in two parts, one before its consonant and one after, is two glyphs for
  // one character: as written, one of its glyphs goes without text, and readers that find words
  // by the gaps between texts take its ink for a space inside the word. Its parts each give
  // their glyph a character of its own.
  const std::string parts = decomposed(span.text);
  if (parts != span.text) {
    Sharing by_parts = share_out(span.glyphs, parts, hb, mapped);
    if (by_parts.cost < as_written.cost) return std::move(by_parts.pieces);
  }
  return std::move(as_written.pieces);
}

// The outlines of empty boxes where characters that no font has stand, on the baseline, as
// shapes to fill (a stroke's width would not follow the glyphs of a font of the writer's own).
void box_paths(cairo_t* cr, const std::vector<std::pair<double, double>>& boxes, double size) {
  const double line = size * 0.06;
  for (const auto& [left, width] : boxes) {
    const double x = left + width * 0.15, w = width * 0.7, h = size * 0.7, y = -h;
    cairo_rectangle(cr, x, y, w, h);
    // The inside, the other way round.
    cairo_move_to(cr, x + line, y + line);
    cairo_rel_line_to(cr, 0, h - 2 * line);
    cairo_rel_line_to(cr, w - 2 * line, 0);
    cairo_rel_line_to(cr, 0, -(h - 2 * line));
    cairo_close_path(cr);
  }
}

}  // namespace

// Which copy of a face draws a glyph with a given text: every glyph of every copy stands for one
// text in the whole document.
struct PdfTextLineWriter::Faces {
  // Spans whose glyphs can't share out their text (two glyphs of a character map for three
  // characters): each is drawn as one glyph of a font of the writer's own, a Type 3 font in the
  // PDF, that draws the span's glyphs and carries its characters.
  struct Drawing {
    cairo_scaled_font_t* font;  // referenced
    std::vector<cairo_glyph_t> glyphs;  // from the glyph's origin, in points
    std::vector<std::pair<double, double>> boxes;  // likewise
    double size;
    double advance;
  };
  std::vector<Drawing> drawings;
  cairo_font_face_t* drawn_face = nullptr;
  std::map<double, cairo_scaled_font_t*> drawn;  // by size

  static cairo_status_t render_drawing(cairo_scaled_font_t* scaled, unsigned long glyph, cairo_t* cr,
                                       cairo_text_extents_t* extents) {
    auto* faces = static_cast<Faces*>(
        cairo_font_face_get_user_data(cairo_scaled_font_get_font_face(scaled), &kDrawings));
    if (!faces || glyph >= faces->drawings.size()) return CAIRO_STATUS_SUCCESS;
    const Drawing& d = faces->drawings[glyph];
    // Drawn in points, in a font space of one unit a size.
    cairo_scale(cr, 1 / d.size, 1 / d.size);
    cairo_matrix_t matrix;
    cairo_scaled_font_get_font_matrix(d.font, &matrix);
    cairo_set_font_face(cr, cairo_scaled_font_get_font_face(d.font));
    cairo_set_font_matrix(cr, &matrix);
    cairo_glyph_path(cr, d.glyphs.data(), static_cast<int>(d.glyphs.size()));
    cairo_fill(cr);
    box_paths(cr, d.boxes, d.size);
    cairo_fill(cr);
    // The ink's extents as the glyphs' own: worked out from the drawing they come out empty.
    cairo_text_extents_t ink{};
    if (!d.glyphs.empty()) {
      cairo_scaled_font_glyph_extents(d.font, d.glyphs.data(), static_cast<int>(d.glyphs.size()), &ink);
    }
    double left = ink.width > 0 ? ink.x_bearing : 0, right = left + ink.width;
    double top = ink.height > 0 ? ink.y_bearing : 0, bottom = top + ink.height;
    for (const auto& [x, w] : d.boxes) {
      if (right <= left) left = right = x;
      left = std::min(left, x);
      right = std::max(right, x + w);
      top = std::min(top, -d.size * 0.8);
      bottom = std::max(bottom, d.size * 0.1);
    }
    const double unit = 1 / d.size;
    *extents = {left * unit, top * unit, (right - left) * unit, (bottom - top) * unit, d.advance * unit, 0};
    return CAIRO_STATUS_SUCCESS;
  }
  // The font's extents, which cairo takes for those of every glyph in working out what a text
  // covers, and readers for the height of its line: a cluster's, marks above and below included.
  static cairo_status_t init_drawings(cairo_scaled_font_t*, cairo_t*, cairo_font_extents_t* extents) {
    extents->ascent = 1.2;
    extents->descent = 0.6;
    extents->height = 1.8;
    extents->max_x_advance = 4;
    return CAIRO_STATUS_SUCCESS;
  }
  static const cairo_user_data_key_t kDrawings;

  // The glyph of the writer's own font that draws `glyphs` and `boxes` (from `origin`); its
  // index goes to `index`.
  cairo_scaled_font_t* drawing(cairo_scaled_font_t* font, std::vector<cairo_glyph_t> glyphs,
                               std::vector<std::pair<double, double>> boxes, double size,
                               double origin, unsigned long* index) {
    if (!drawn_face) {
      drawn_face = cairo_user_font_face_create();
      cairo_user_font_face_set_init_func(drawn_face, init_drawings);
      cairo_user_font_face_set_render_glyph_func(drawn_face, render_drawing);
      cairo_font_face_set_user_data(drawn_face, &kDrawings, this, nullptr);
    }
    cairo_scaled_font_t*& sized = drawn[size];
    if (!sized) {
      cairo_matrix_t matrix, unit;
      cairo_matrix_init_scale(&matrix, size, size);
      cairo_matrix_init_identity(&unit);
      cairo_font_options_t* options = cairo_font_options_create();
      sized = cairo_scaled_font_create(drawn_face, &matrix, &unit, options);
      cairo_font_options_destroy(options);
    }
    double right = origin;
    for (cairo_glyph_t& g : glyphs) {
      cairo_text_extents_t one;
      cairo_scaled_font_glyph_extents(font, &g, 1, &one);
      right = std::max(right, g.x + one.x_advance);
      g.x -= origin;
    }
    for (auto& [x, w] : boxes) {
      right = std::max(right, x + w);
      x -= origin;
    }
    *index = drawings.size();
    drawings.push_back({cairo_scaled_font_reference(font), std::move(glyphs), std::move(boxes), size,
                        right - origin});
    return sized;
  }

  struct Copy {
    cairo_font_face_t* face = nullptr;  // none for the face Pango uses
    std::unordered_map<unsigned long, std::string> texts;
  };
  std::map<std::string, std::vector<Copy>> by_file;
  std::map<std::string, MappedGlyphs> mapped;
  // Scaled fonts of the copies, by copy and the scaled font Pango uses.
  std::map<std::pair<cairo_font_face_t*, cairo_scaled_font_t*>, cairo_scaled_font_t*> scaled;

  ~Faces() {
    for (auto& [size, font] : drawn) cairo_scaled_font_destroy(font);
    if (drawn_face) cairo_font_face_destroy(drawn_face);
    for (Drawing& d : drawings) cairo_scaled_font_destroy(d.font);
    for (auto& [key, font] : scaled) cairo_scaled_font_destroy(font);
    for (auto& [file, copies] : by_file) {
      for (Copy& c : copies) {
        if (c.face) cairo_font_face_destroy(c.face);
      }
    }
  }

  const MappedGlyphs& mapped_glyphs(const FontFile& file, hb_font_t* hb) {
    const std::string key = file.path.empty() ? std::to_string(reinterpret_cast<uintptr_t>(hb_font_get_face(hb))) : file.key();
    auto found = mapped.find(key);
    if (found == mapped.end()) found = mapped.emplace(key, MappedGlyphs(hb)).first;
    return found->second;
  }

  // The scaled font that draws `glyph` as `text`, in place of Pango's `original`; none when no
  // copy of the face can be had.
  cairo_scaled_font_t* font_for(const FontFile& file, cairo_scaled_font_t* original,
                                unsigned long glyph, const std::string& text) {
    const std::string key = file.path.empty() ? "" : file.key();
    std::vector<Copy>& copies = by_file[key];
    if (copies.empty()) copies.emplace_back();
    size_t k = 0;
    for (; k < copies.size(); ++k) {
      auto found = copies[k].texts.find(glyph);
      if (found == copies[k].texts.end() || found->second == text) break;
    }
    if (k == copies.size()) {
      if (file.path.empty()) return nullptr;
      cairo_font_face_t* face = face_copy(file.path, file.index, file.embolden);
      if (!face) return nullptr;
      copies.push_back({face, {}});
    }
    copies[k].texts.emplace(glyph, text);
    if (!copies[k].face) return original;
    auto& font = scaled[{copies[k].face, original}];
    if (!font) {
      cairo_matrix_t matrix, ctm;
      cairo_scaled_font_get_font_matrix(original, &matrix);
      cairo_scaled_font_get_ctm(original, &ctm);
      cairo_font_options_t* options = cairo_font_options_create();
      cairo_scaled_font_get_font_options(original, options);
      font = cairo_scaled_font_create(copies[k].face, &matrix, &ctm, options);
      cairo_font_options_destroy(options);
    }
    return font;
  }
};

const cairo_user_data_key_t PdfTextLineWriter::Faces::kDrawings{};

namespace {

// Empty boxes where characters that no font has stand, in a run drawn without a font.
void draw_missing(cairo_t* cr, const std::vector<std::pair<double, double>>& missing, double size) {
  if (missing.empty()) return;
  cairo_save(cr);
  cairo_new_path(cr);
  box_paths(cr, missing, size);
  cairo_fill(cr);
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
  // Glyphs drawn as text, each with its text, in stretches of one scaled font.
  struct Stretch {
    cairo_scaled_font_t* font = nullptr;  // referenced
    std::vector<cairo_glyph_t> glyphs;
    std::vector<cairo_text_cluster_t> clusters;
    std::string text;
  };
  cairo_scaled_font_t* font = nullptr;  // referenced; none when the run draws no glyphs
  bool colour = false;
  std::vector<cairo_glyph_t> glyphs;    // all of them, for a colour run's picture
  std::vector<cairo_glyph_t> outlines;  // drawn as shapes, without text
  std::vector<Stretch> text;
  std::vector<std::pair<double, double>> missing;
  int offset = 0;  // where its text starts in the line's

  Run() = default;
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;
  ~Run() {
    if (font) cairo_scaled_font_destroy(font);
    for (Stretch& s : text) cairo_scaled_font_destroy(s.font);
  }

  void add_text(cairo_scaled_font_t* with, const cairo_glyph_t& glyph, const std::string& chars) {
    if (text.empty() || text.back().font != with) {
      text.emplace_back();
      text.back().font = cairo_scaled_font_reference(with);
    }
    Stretch& s = text.back();
    s.glyphs.push_back(glyph);
    s.clusters.push_back({static_cast<int>(chars.size()), 1});
    s.text += chars;
  }
};

struct PdfTextLineWriter::Line {
  std::vector<std::unique_ptr<Run>> runs;
  double size = 0;
};

PdfTextLineWriter::PdfTextLineWriter() : faces_(std::make_unique<Faces>()) {}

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
    auto* glyph_item = static_cast<PangoGlyphItem*>(l->data);
    auto run = std::make_unique<Run>();
    run->offset = glyph_item->item->offset;
    ShapedRun shaped = shaped_run(glyph_item, text, boundaries, left);
    left += pango_glyph_string_get_width(glyph_item->glyphs) / double(PANGO_SCALE);
    PangoFont* font = glyph_item->item->analysis.font;
    if (!font) run->missing = std::move(shaped.missing);
    if (!font || (shaped.glyphs.empty() && shaped.missing.empty())) {
      out->runs.push_back(std::move(run));
      continue;
    }
    run->font = cairo_scaled_font_reference(pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font)));
    run->colour = draws_colour_glyphs(font);
    if (run->colour) {
      run->glyphs = std::move(shaped.glyphs);
      run->missing = std::move(shaped.missing);
      out->runs.push_back(std::move(run));
      continue;
    }
    // A right-to-left run goes in in the order it was written, from right to left on the page,
    // as readers expect it.
    if (glyph_item->item->analysis.level % 2 == 1) {
      std::reverse(shaped.spans.begin(), shaped.spans.end());
      for (Span& span : shaped.spans) std::reverse(span.glyphs.begin(), span.glyphs.end());
    }
    const FontFile file = font_file(font);
    hb_font_t* hb = pango_font_get_hb_font(font);
    const MappedGlyphs& mapped = faces_->mapped_glyphs(file, hb);
    for (const Span& span : shaped.spans) {
      const std::vector<Piece> pieces =
          span.boxes.empty() ? pieces_of(span, hb, mapped) : std::vector<Piece>{};
      if (pieces.empty() && !span.text.empty() && (!span.glyphs.empty() || !span.boxes.empty())) {
        // Drawn as one glyph of the writer's own that carries the span's characters.
        double origin = span.glyphs.empty() ? span.boxes[0].first : span.glyphs[0].x;
        for (const cairo_glyph_t& g : span.glyphs) origin = std::min(origin, g.x);
        for (const auto& box : span.boxes) origin = std::min(origin, box.first);
        unsigned long index = 0;
        cairo_scaled_font_t* with =
            faces_->drawing(run->font, span.glyphs, span.boxes, size, origin, &index);
        run->add_text(with, {index, origin, 0}, span.text);
        continue;
      }
      size_t next = 0;
      for (size_t k = 0; k < span.glyphs.size(); ++k) {
        const cairo_glyph_t& glyph = span.glyphs[k];
        cairo_scaled_font_t* with = nullptr;
        if (next < pieces.size() && pieces[next].glyph == k) {
          with = faces_->font_for(file, run->font, glyph.index, pieces[next].text);
          if (with) run->add_text(with, glyph, pieces[next].text);
          ++next;
        }
        if (!with) run->outlines.push_back(glyph);
      }
    }
    out->runs.push_back(std::move(run));
  }
  // The runs go in in the order they were written, as readers expect a line: right-to-left
  // words, and the punctuation between them in runs of its own, in their order.
  std::stable_sort(out->runs.begin(), out->runs.end(),
                   [](const auto& a, const auto& b) { return a->offset < b->offset; });
  return out;
}

void PdfTextLineWriter::show(cairo_t* cr, const Line& line, double x, double y) {
  // The line is laid out from the left end of its baseline: it is drawn from (x, y) by moving
  // the origin there.
  cairo_save(cr);
  cairo_translate(cr, x, y);
  for (const auto& run : line.runs) {
    draw_missing(cr, run->missing, line.size);
    if (!run->font) continue;
    if (run->colour) {
      draw_as_picture(cr, run->font, run->glyphs);
      continue;
    }
    if (!run->outlines.empty()) {
      cairo_new_path(cr);
      cairo_set_scaled_font(cr, run->font);
      cairo_glyph_path(cr, run->outlines.data(), static_cast<int>(run->outlines.size()));
      cairo_fill(cr);
    }
    for (const Run::Stretch& s : run->text) {
      cairo_set_scaled_font(cr, s.font);
      cairo_show_text_glyphs(cr, s.text.data(), static_cast<int>(s.text.size()), s.glyphs.data(),
                             static_cast<int>(s.glyphs.size()), s.clusters.data(),
                             static_cast<int>(s.clusters.size()), cairo_text_cluster_flags_t{});
    }
  }
  cairo_restore(cr);
}

}  // namespace phorvex
