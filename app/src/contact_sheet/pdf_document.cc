#include "app/src/contact_sheet/pdf_document.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/src/contact_sheet/pdf_text_line.h"
#include "app/src/contact_sheet/sheet_faces.h"
#include "app/src/contact_sheet/sheet_text.h"
#include "app/src/core/error.h"
#include "app/src/core/jpeg_segments.h"

namespace phorvex {

namespace {

// Texts laid out once for the document, by text, face, size and width.
using LaidOutLines = std::unordered_map<std::string, std::shared_ptr<const PdfTextLineWriter::Line>>;

cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

struct JpegHeader {
  uint32_t width = 0;
  uint32_t height = 0;
  int components = 0;
};

// The frame header of a baseline, extended or progressive Huffman-coded JPEG, found among the
// marker segments that come before it; none for anything else.
std::optional<JpegHeader> jpeg_header(std::string_view bytes) {
  for (const JpegSegment& segment : jpeg_segments(bytes)) {
    if (!segment.whole) return std::nullopt;
    const unsigned char marker = segment.marker;
    if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
      const std::string_view d = segment.data;
      if (d.size() < 6) return std::nullopt;
      auto byte = [&](size_t i) { return static_cast<uint8_t>(d[i]); };
      JpegHeader h;
      h.height = uint32_t{byte(1)} << 8 | byte(2);
      h.width = uint32_t{byte(3)} << 8 | byte(4);
      h.components = byte(5);
      if (byte(0) != 8 || h.width == 0 || h.height == 0) return std::nullopt;
      return h;
    }
    if (marker >= 0xC3 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      return std::nullopt;  // another coding
    }
  }
  return std::nullopt;  // scan data, or the end, before any frame header
}

void free_bytes(void* data) { delete static_cast<std::string*>(data); }

}  // namespace

struct PdfDocument::Impl {
  std::string bytes;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  PangoLayout* layout = nullptr;
  std::vector<cairo_surface_t*> images;
  // The pixels under the surfaces of JPEG images, which only give an image its size: never read,
  // since the PDF gets the JPEG data, and shared by all of them rather than one zeroed buffer
  // each. A larger image gets a larger buffer; the earlier ones stay for the images on them.
  std::vector<std::unique_ptr<unsigned char[]>> blank_pixels;
  size_t blank_size = 0;

  unsigned char* blank(size_t bytes) {
    if (bytes > blank_size || blank_pixels.empty()) {
      blank_pixels.push_back(std::make_unique<unsigned char[]>(bytes));
      blank_size = bytes;
    }
    return blank_pixels.back().get();
  }
  PdfTextLineWriter lines;
  LaidOutLines laid_out;
  std::map<std::pair<PdfFont, float>, int> ellipsis_widths;

  ~Impl() {
    if (layout) g_object_unref(layout);
    if (cr) cairo_destroy(cr);
    for (cairo_surface_t* image : images) cairo_surface_destroy(image);
    if (surface) cairo_surface_destroy(surface);
  }

  void check(const char* what) const {
    cairo_status_t status = cairo_status(cr);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
      throw Error(std::string("couldn't ") + what + ": " + cairo_status_to_string(status));
    }
  }

  std::optional<EmbeddedImage> keep(cairo_surface_t* image) {
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(image);
      return std::nullopt;
    }
    images.push_back(image);
    return EmbeddedImage{static_cast<PdfImageId>(images.size() - 1),
                         static_cast<uint32_t>(cairo_image_surface_get_width(image)),
                         static_cast<uint32_t>(cairo_image_surface_get_height(image))};
  }
};

PdfDocument::PdfDocument(const std::string& title) : impl_(new Impl) {
  // The first page sets its own size before anything is drawn.
  impl_->surface = cairo_pdf_surface_create_for_stream(append_bytes, &impl_->bytes, 612, 792);
  impl_->cr = cairo_create(impl_->surface);
  try {
    impl_->check("create PDF document");
  } catch (...) {
    delete impl_;
    throw;
  }
  cairo_pdf_surface_set_metadata(impl_->surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
  cairo_pdf_surface_set_metadata(impl_->surface, CAIRO_PDF_METADATA_CREATOR, "Phorvex");
  // Texts are laid out for the PDF surface itself: unhinted outlines at fractional positions.
  impl_->layout = pango_cairo_create_layout(impl_->cr);
  // Glyphs keep their exact advances: rounded to whole points they would space small text
  // unevenly and break words apart for text readers.
  pango_context_set_round_glyph_positions(pango_layout_get_context(impl_->layout), FALSE);
  pango_layout_set_single_paragraph_mode(impl_->layout, TRUE);
  pango_layout_set_width(impl_->layout, -1);
  // Text outside the scripts that are tagged with their own language is laid out as English on
  // every machine, whatever the locale.
  pango_context_set_language(pango_layout_get_context(impl_->layout),
                             pango_language_from_string("en"));
  pango_layout_context_changed(impl_->layout);
  pango_layout_set_auto_dir(impl_->layout, TRUE);
}

PdfDocument::~PdfDocument() { delete impl_; }

std::optional<EmbeddedImage> PdfDocument::add_jpeg(std::string_view bytes) {
  std::optional<JpegHeader> header = jpeg_header(bytes);
  if (!header || (header->components != 1 && header->components != 3)) return std::nullopt;
  // The surface only gives the image its size: the PDF gets the JPEG data, never these pixels.
  const int width = static_cast<int>(header->width), height = static_cast<int>(header->height);
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width);
  if (stride <= 0) return std::nullopt;
  cairo_surface_t* image = cairo_image_surface_create_for_data(
      impl_->blank(static_cast<size_t>(stride) * static_cast<size_t>(height)), CAIRO_FORMAT_RGB24,
      width, height, stride);
  auto* data = new std::string(bytes);
  if (cairo_surface_set_mime_data(image, CAIRO_MIME_TYPE_JPEG,
                                  reinterpret_cast<const unsigned char*>(data->data()), data->size(),
                                  free_bytes, data) != CAIRO_STATUS_SUCCESS) {
    delete data;
    cairo_surface_destroy(image);
    return std::nullopt;
  }
  return impl_->keep(image);
}

std::optional<EmbeddedImage> PdfDocument::add_pixels(const Image& image) {
  cairo_surface_t* surface = cairo_image_surface_create(
      CAIRO_FORMAT_RGB24, static_cast<int>(image.width), static_cast<int>(image.height));
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return std::nullopt;
  }
  cairo_surface_flush(surface);
  unsigned char* pixels = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (uint32_t y = 0; y < image.height; ++y) {
    const uint8_t* in = image.row(y);
    auto* out = reinterpret_cast<uint32_t*>(pixels + static_cast<size_t>(stride) * y);
    for (uint32_t x = 0; x < image.width; ++x, in += 3) {
      out[x] = 0xFF000000u | uint32_t{in[0]} << 16 | uint32_t{in[1]} << 8 | in[2];
    }
  }
  cairo_surface_mark_dirty(surface);
  return impl_->keep(surface);
}

namespace {

// Plays one drawing operation onto the page. PDF's y grows upwards, cairo's downwards.
struct Player {
  cairo_t* cr;
  PangoLayout* layout;
  PdfTextLineWriter& lines;
  LaidOutLines& laid_out;
  std::map<std::pair<PdfFont, float>, int>& ellipsis_widths;
  const std::vector<cairo_surface_t*>& images;
  float height;
  Rgb fill;
  Rgb stroke;
  PdfPoint text_at;
  float text_size = 12;
  PdfFont font = PdfFont::kHelvetica;

  double flip(float y) const { return height - y; }
  void source(const Rgb& c) const { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

  void operator()(const op::SetFill& o) { fill = o.color; }
  void operator()(const op::SetStroke& o) { stroke = o.color; }
  void operator()(const op::SetLineWidth& o) const { cairo_set_line_width(cr, o.width); }
  void operator()(const op::FillPolygon& o) const {
    cairo_move_to(cr, o.points[0].x, flip(o.points[0].y));
    for (size_t i = 1; i < o.points.size(); ++i) cairo_line_to(cr, o.points[i].x, flip(o.points[i].y));
    cairo_close_path(cr);
    source(fill);
    cairo_fill(cr);
  }
  void operator()(const op::StrokeLine& o) const {
    cairo_move_to(cr, o.from.x, flip(o.from.y));
    cairo_line_to(cr, o.to.x, flip(o.to.y));
    source(stroke);
    cairo_stroke(cr);
  }
  void operator()(const op::BeginText&) { text_at = {}; }
  void operator()(const op::TextPosition& o) { text_at = {o.x, o.y}; }
  void operator()(const op::SelectFont& o) {
    text_size = o.size;
    font = o.font;
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family_static(description, sheet_families());
    pango_font_description_set_weight(
        description, o.font == PdfFont::kHelveticaBold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_absolute_size(description, o.size * PANGO_SCALE);
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
  }
  void operator()(const op::ShowText& o) const {
    // A text drawn before in the same face, size and width (a table's labels, a camera or a date
    // that many photos share) is laid out once.
    std::string key(reinterpret_cast<const char*>(&font), sizeof font);
    key.append(reinterpret_cast<const char*>(&text_size), sizeof text_size);
    key.append(reinterpret_cast<const char*>(&o.fit_width), sizeof o.fit_width);
    key.append(o.text);
    auto found = laid_out.find(key);
    if (found == laid_out.end()) found = laid_out.emplace(std::move(key), lay_out(o)).first;
    // The line starts at the text position whatever its direction; a right-to-left line runs
    // from there to the right like any other.
    source(fill);
    lines.show(cr, *found->second, text_at.x, flip(text_at.y));
  }
  std::shared_ptr<const PdfTextLineWriter::Line> lay_out(const op::ShowText& o) const {
    // Bytes that are not UTF-8 print as replacement characters; the text is never refused.
    const std::string text = drawable_text(o.text);
    set_text(text);
    if (o.fit_width > 0) cut_to_width(text, o.fit_width);
    return lines.first_line(layout, text_size);
  }
  void set_text(const std::string& text) const {
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    PangoAttrList* languages = script_language_attributes(text);
    pango_layout_set_attributes(layout, languages);
    pango_attr_list_unref(languages);
  }
  int laid_out_width() const {
    int width = 0;
    pango_layout_get_size(layout, &width, nullptr);
    return width;
  }
  // A text drawn wider than `width` is cut after as many whole grapheme clusters as fit with an
  // ellipsis after them (an ellipsis already at its end is put back after the cut).
  void cut_to_width(const std::string& text, float width) const {
    const int limit = static_cast<int>(width * PANGO_SCALE);
    if (laid_out_width() <= limit) return;
    static constexpr std::string_view kEllipsis = "\u2026";
    std::string_view base = text;
    if (base.size() >= kEllipsis.size() && base.substr(base.size() - kEllipsis.size()) == kEllipsis) {
      base.remove_suffix(kEllipsis.size());
    }
    const std::vector<size_t> clusters = cluster_boundaries(base);
    auto cut = [&](size_t n) { return std::string(base.substr(0, clusters[n])) + std::string(kEllipsis); };
    // The most clusters that fit: first guessed from where each cluster ends on the line laid out
    // whole, then checked; fewer clusters never draw wider.
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
    const bool right_to_left = line && line->resolved_dir == PANGO_DIRECTION_RTL;
    const int whole = laid_out_width();
    std::vector<int> ends(clusters.size(), 0);
    for (size_t n = 1; line && n < clusters.size(); ++n) {
      int x = 0;
      pango_layout_line_index_to_x(line, static_cast<int>(clusters[n]), 0, &x);
      ends[n] = right_to_left ? whole - x : x;
    }
    const int ellipsis = ellipsis_width();
    size_t fits = 0, over = clusters.size() - 1;
    size_t guess = 0;
    for (size_t n = 1; n < clusters.size() - 1; ++n) {
      if (ends[n] + ellipsis <= limit) guess = n;
    }
    size_t held = over;  // the cut the layout holds
    auto check = [&](size_t n) {
      set_text(cut(n));
      held = n;
      (laid_out_width() <= limit ? fits : over) = n;
    };
    // One cluster more than the guess seldom fits: checked first, it leaves the guess, which
    // usually does, as the last text laid out.
    if (guess + 1 < over) check(guess + 1);
    if (guess > fits && guess < over) check(guess);
    while (over - fits > 1) check((fits + over) / 2);
    if (held != fits) set_text(cut(fits));
  }
  // The width of an ellipsis in the current face and size, laid out once for the document.
  int ellipsis_width() const {
    auto found = ellipsis_widths.find({font, text_size});
    if (found != ellipsis_widths.end()) return found->second;
    set_text("\u2026");
    const int width = laid_out_width();
    ellipsis_widths.emplace(std::make_pair(font, text_size), width);
    return width;
  }
  void operator()(const op::EndText&) const {}
  void operator()(const op::DrawImage& o) const {
    if (o.image >= images.size()) return;
    cairo_surface_t* image = images[o.image];
    const int w = cairo_image_surface_get_width(image);
    const int h = cairo_image_surface_get_height(image);
    cairo_save(cr);
    cairo_translate(cr, o.x, flip(o.y + o.height));
    cairo_scale(cr, o.width / w, o.height / h);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
  }
};

}  // namespace

void PdfDocument::reserve(size_t bytes) { impl_->bytes.reserve(bytes); }

void PdfDocument::add_page(float width, float height, const DrawOps& ops) {
  cairo_pdf_surface_set_size(impl_->surface, width, height);
  Player player{impl_->cr,     impl_->layout, impl_->lines, impl_->laid_out, impl_->ellipsis_widths,
                impl_->images, height,        {},           {},                {}};
  for (const DrawOp& o : ops) std::visit(player, o);
  cairo_show_page(impl_->cr);
  impl_->check("draw a page");
}

std::string PdfDocument::serialize() {
  cairo_surface_finish(impl_->surface);
  impl_->check("serialise the document");
  return std::move(impl_->bytes);
}

}  // namespace phorvex
