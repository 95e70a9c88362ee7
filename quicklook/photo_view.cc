/*
 * Keeps the picture as a cairo surface, built once when an image is set, and paints it on each
 * draw. The geometry is worked out afresh from the view size passed in: focus_rect builds on
 * image_rect, and draw uses both, so a caller asking for a rectangle gets the one that is painted.
 * surface_ and size_ change together, and a null surface goes with a size of 0 x 0.
 */
#include "quicklook/photo_view.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <numbers>
#include <cmath>

#include "quicklook/palette.h"

namespace phorvex::preview {
namespace {

constexpr double kPi = std::numbers::pi;

constexpr double kInset = 20;
constexpr double kMinimumBox = 40;

void set_colour(cairo_t* cr, Colour c) { cairo_set_source_rgb(cr, c.red(), c.green(), c.blue()); }

void rounded_rect(cairo_t* cr, const Rect& r, double radius) {
  double right = r.x + r.w, bottom = r.y + r.h;
  cairo_new_sub_path(cr);
  // Cairo's y axis points down, so growing angles run clockwise on screen, from the top right
  // corner round to the top left. cairo_arc adds the straight side from the end of the previous
  // corner.
  cairo_arc(cr, right - radius, r.y + radius, radius, -kPi / 2, 0);
  cairo_arc(cr, right - radius, bottom - radius, radius, 0, kPi / 2);
  cairo_arc(cr, r.x + radius, bottom - radius, radius, kPi / 2, kPi);
  cairo_arc(cr, r.x + radius, r.y + radius, radius, kPi, 3 * kPi / 2);
  cairo_close_path(cr);
}

// A negative `by` shrinks the rectangle; the centre stays where it is.
Rect grown(const Rect& r, double by) { return {r.x - by, r.y - by, r.w + 2 * by, r.h + 2 * by}; }

}  // namespace

PhotoView::PhotoView() = default;

PhotoView::~PhotoView() {
  if (surface_) cairo_surface_destroy(surface_);
}

void PhotoView::set_image(std::optional<Image> image) {
  if (surface_) cairo_surface_destroy(surface_);
  surface_ = nullptr;
  size_ = {};
  if (!image || image->width == 0 || image->height == 0) return;
  // size_ is still 0 x 0 here and is filled in only at the end, so a surface that can't be made
  // leaves the view in its placeholder state.
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(image->width),
                                        static_cast<int>(image->height));
  if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
    return;
  }
  // Cairo needs the flush before its pixels are written directly and the dirty mark afterwards, or
  // it may go on using stale contents.
  cairo_surface_flush(surface_);
  unsigned char* data = cairo_image_surface_get_data(surface_);
  int stride = cairo_image_surface_get_stride(surface_);
  for (uint32_t y = 0; y < image->height; ++y) {
    const uint8_t* in = image->row(y);
    // Rows are stride bytes apart; cairo chooses that distance, so it must not be worked out from
    // the width.
    auto* out = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (uint32_t x = 0; x < image->width; ++x, in += 3) {
      // An RGB24 pixel is a 32-bit word in native byte order with red in bits 16 to 23, so
      // shifting is right on any machine: 1, 2, 3 becomes 0x010203.
      out[x] = (uint32_t{in[0]} << 16) | (uint32_t{in[1]} << 8) | in[2];
    }
  }
  cairo_surface_mark_dirty(surface_);
  size_ = image->size();
}

Size PhotoView::image_size() const { return size_; }

std::optional<Rect> PhotoView::image_rect(double width, double height) const {
  double area_w = width - 2 * kInset, area_h = height - 2 * kInset;
  if (!surface_ || area_w <= 0 || area_h <= 0) return std::nullopt;
  // The smaller ratio makes both sides fit. For 4000 x 3000 in a view of 839 x 760 the area is 799
  // x 720, the ratios are 0.19975 and 0.24, and the image becomes 799 x 599.25 at y = 20 + 60.375.
  double scale = std::min(area_w / size_.width, area_h / size_.height);
  double w = size_.width * scale, h = size_.height * scale;
  return Rect{kInset + (area_w - w) / 2, kInset + (area_h - h) / 2, w, h};
}

std::optional<Rect> PhotoView::focus_rect(double width, double height) const {
  std::optional<Rect> image = image_rect(width, height);
  if (!image || !show_focus_ || !focus_) return std::nullopt;
  const FocusPoint& f = *focus_;
  // Focus values are percentages of the image, with x and y at the area's top left corner. The
  // minimum size is applied around the area's centre, so a box near an edge can reach past the
  // image.
  double w = std::max(f.w / 100 * image->w, kMinimumBox);
  double h = std::max(f.h / 100 * image->h, kMinimumBox);
  double cx = image->x + (f.x + f.w / 2) / 100 * image->w;
  double cy = image->y + (f.y + f.h / 2) / 100 * image->h;
  return Rect{cx - w / 2, cy - h / 2, w, h};
}

void PhotoView::draw(cairo_t* cr, double width, double height) const {
  cairo_save(cr);
  set_colour(cr, Palette::base);
  cairo_rectangle(cr, 0, 0, width, height);
  cairo_fill(cr);

  std::optional<Rect> rect = image_rect(width, height);
  if (!rect) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("sans-serif");
    pango_font_description_set_absolute_size(font, 12.5 * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    // The layout keeps its own copy of the description, so this one can go at once.
    pango_font_description_free(font);
    pango_layout_set_text(layout, placeholder_.c_str(), -1);
    int w = 0, h = 0;
    pango_layout_get_size(layout, &w, &h);
    set_colour(cr, Palette::text_tertiary);
    // Pango reports sizes in units of 1/PANGO_SCALE; dividing by 2.0 keeps the fraction that
    // integer division would lose.
    cairo_move_to(cr, width / 2 - w / 2.0 / PANGO_SCALE, height / 2 - h / 2.0 / PANGO_SCALE);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    cairo_restore(cr);
    return;
  }

  cairo_save(cr);
  cairo_translate(cr, rect->x, rect->y);
  // From here to the restore one unit is one image pixel. The focus box below needs view
  // coordinates again, hence the inner save and restore.
  cairo_scale(cr, rect->w / size_.width, rect->h / size_.height);
  cairo_set_source_surface(cr, surface_, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
  // Without padding, the filter would mix transparent pixels from outside the surface into the
  // image's edges.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_rectangle(cr, 0, 0, size_.width, size_.height);
  cairo_fill(cr);
  cairo_restore(cr);

  if (std::optional<Rect> box = focus_rect(width, height)) {
    struct Stroke {
      double grow, line;
      bool accent;
    };
    // A stroke straddles its path, so these three meet without overlapping: dark from 0 to 1
    // outside the box, accent from 0 to 2 inside, dark from 2 to 3 inside. The accent thus stands
    // out on light and dark photos alike.
    for (const Stroke& s : {Stroke{0.5, 1, false}, Stroke{-1, 2, true}, Stroke{-2.5, 1, false}}) {
      rounded_rect(cr, grown(*box, s.grow), 2);
      if (s.accent) set_colour(cr, Palette::accent_strong);
      else cairo_set_source_rgba(cr, 0, 0, 0, 0.85);
      cairo_set_line_width(cr, s.line);
      cairo_stroke(cr);
    }
  }
  cairo_restore(cr);
}

}  // namespace phorvex::preview
