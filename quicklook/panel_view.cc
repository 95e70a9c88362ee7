/*
 * Turns the panel's elements into measured frames, paints them, and maps pointer positions back to
 * bytes of their text. set_content() stores the elements, layout() stacks them into laid_out_, and
 * drawing, hit testing and selection all read those frames, so layout() has to run after each
 * change of content. Frames are kept unscrolled; scroll_ is applied when drawing and when reading
 * a pointer position. Measuring, drawing and hit testing build their text through the same
 * style_of() and make_layout(), which keeps line breaks and byte indices in step.
 */
#include "quicklook/panel_view.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <numbers>
#include <cstdio>
#include <sstream>

#include "quicklook/format.h"
#include "quicklook/palette.h"

namespace phorvex::preview {
namespace {

constexpr double kPi = std::numbers::pi;

constexpr double kTop = 18, kLeft = 20, kBottom = 24;
constexpr double kColumn = 300;     // panel width - 40
constexpr double kRowPadding = 6;
// The full 190 is available while the label is at most 98 wide: 300 - 98 - 12 = 190. A wider label
// narrows the value.
constexpr double kValueMax = 190;
constexpr double kLabelGap = 12;
constexpr double kCheckboxBox = 14;
constexpr double kCheckboxHeight = 18;

struct TextStyle {
  const char* family = "sans-serif";
  double size = 12;
  PangoWeight weight = PANGO_WEIGHT_NORMAL;
  Colour colour = Palette::text_primary;
  double letter_spacing = 0;
  // A word longer than the line breaks between characters, so nothing runs past the width.
  PangoWrapMode wrap = PANGO_WRAP_WORD_CHAR;
  // When false, the layout gets no width at all and the text stays on one line however long it is.
  bool wraps = true;
  bool right = false;
};

// `value` matters for rows only, where it picks the value's style over the label's; the other
// kinds ignore it.
TextStyle style_of(const PanelElement& e, bool value) {
  TextStyle s;
  switch (e.kind) {
    case ElementKind::kHeaderTitle:
      // Breaks between any two characters instead of preferring word boundaries, so a long file
      // name fills each line.
      s.size = 13.5, s.weight = PANGO_WEIGHT_SEMIBOLD, s.wrap = PANGO_WRAP_CHAR;
      break;
    case ElementKind::kHeaderSubtitle:
      s.family = "monospace", s.size = 11.5, s.colour = Palette::text_tertiary;
      break;
    case ElementKind::kSectionTitle:
      s.size = 11, s.weight = PANGO_WEIGHT_BOLD, s.colour = Palette::text_secondary, s.letter_spacing = 0.4;
      break;
    case ElementKind::kRow:
      if (value) {
        s.family = e.mono ? "monospace" : "sans-serif", s.size = 12.5, s.right = true;
        s.colour = e.dash ? Palette::text_tertiary : Palette::text_primary;
      } else {
        s.size = 12, s.colour = Palette::text_tertiary, s.wraps = false;
      }
      break;
    case ElementKind::kNote:
      s.size = 11.5, s.colour = Palette::text_tertiary;
      break;
    case ElementKind::kCheckbox:
      s.size = 12, s.colour = Palette::text_secondary, s.wraps = false;
      break;
    case ElementKind::kFooter:
      s.size = 10.5, s.colour = Palette::text_tertiary;
      break;
    case ElementKind::kSeparator:
      break;
  }
  return s;
}

// The caller owns the returned layout and releases it with g_object_unref(). `width` is ignored
// for styles that do not wrap.
PangoLayout* make_layout(cairo_t* cr, const std::string& text, const TextStyle& s, double width) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string(s.family);
  // An absolute size is in device units, not points, so the text does not change with the font
  // resolution and stays in proportion to the fixed insets.
  pango_font_description_set_absolute_size(font, s.size * PANGO_SCALE);
  pango_font_description_set_weight(font, s.weight);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  PangoAttrList* attrs = pango_attr_list_new();
  if (s.letter_spacing != 0) {
    // The list takes ownership of the attribute. Spacing is in Pango units, 1024 to one unit: 0.4
    // becomes 409.
    pango_attr_list_insert(attrs, pango_attr_letter_spacing_new(static_cast<int>(s.letter_spacing * PANGO_SCALE)));
  }
#if PANGO_VERSION_CHECK(1, 44, 0)
  // A line broken inside a word shows the text as it is: no hyphen is added at the break.
  pango_attr_list_insert(attrs, pango_attr_insert_hyphens_new(FALSE));
#endif
  // The layout holds its own reference to the list, so the local one is dropped right after.
  pango_layout_set_attributes(layout, attrs);
  pango_attr_list_unref(attrs);
  if (s.wraps) {
    pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
    pango_layout_set_wrap(layout, s.wrap);
  }
  if (s.right) pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT);
  pango_layout_set_text(layout, text.c_str(), -1);
  return layout;
}

struct Measured {
  double width, height, baseline;
};

// Uses the logical extents, not the inked ones, so line height does not depend on which letters
// occur. The baseline is that of the first line, measured from the layout's top.
Measured measure(PangoLayout* layout) {
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  return {logical.width / double(PANGO_SCALE), logical.height / double(PANGO_SCALE),
          pango_layout_get_baseline(layout) / double(PANGO_SCALE)};
}

// A scratch context for measuring text.
struct Scratch {
  // One pixel is enough because nothing is painted here. The surface must stay declared before
  // `cr`, which is created from it.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(surface);
  ~Scratch() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
};

// Decides what hit() considers. For a row, hit() tests the value only, so its label cannot be
// selected.
bool selectable(ElementKind kind) {
  return kind == ElementKind::kHeaderTitle || kind == ElementKind::kHeaderSubtitle ||
         kind == ElementKind::kSectionTitle || kind == ElementKind::kNote ||
         kind == ElementKind::kFooter || kind == ElementKind::kRow;
}

const char* kind_name(ElementKind kind) {
  switch (kind) {
    case ElementKind::kHeaderTitle: return "header-title";
    case ElementKind::kHeaderSubtitle: return "header-subtitle";
    case ElementKind::kSectionTitle: return "section";
    case ElementKind::kRow: return "row";
    case ElementKind::kSeparator: return "separator";
    case ElementKind::kNote: return "note";
    case ElementKind::kCheckbox: return "checkbox";
    case ElementKind::kFooter: return "footer";
  }
  return "?";
}

std::string frame_text(const Rect& r) {
  return format::number(r.x, 2) + "," + format::number(r.y, 2) + "," + format::number(r.w, 2) +
         "," + format::number(r.h, 2);
}

void set_colour(cairo_t* cr, Colour c) { cairo_set_source_rgb(cr, c.red(), c.green(), c.blue()); }

// The layout of one element's text part (a row's value when `value`), as it is drawn.
PangoLayout* element_layout(cairo_t* cr, const LaidOutElement& e, bool value) {
  // The width comes from the frame that layout() computed, so the text wraps here as it did when
  // measured.
  const std::string& text = value ? e.element.value : e.element.text;
  double width = value ? e.value_frame.w : e.frame.w;
  return make_layout(cr, text, style_of(e.element, value), width);
}

}  // namespace

// Selection and scroll refer to the old elements and are reset. laid_out_ and the content height
// still describe the old content until layout() runs.
void PanelView::set_content(const PanelContent& content, bool checkbox_on) {
  elements_ = content.elements();
  checkbox_on_ = checkbox_on;
  selecting_.reset();
  anchor_ = cursor_ = 0;
  scroll_ = 0;
}

// One pass from top to bottom, with `y` as the top of the next element. It can be repeated for a
// new height: scroll position and selection are kept.
void PanelView::layout(double height) {
  Scratch scratch;
  laid_out_.clear();
  view_height_ = height;
  double y = kTop;
  for (const PanelElement& e : elements_) {
    LaidOutElement out{e, {kLeft, y, kColumn, 0}, {}, {}};
    switch (e.kind) {
      case ElementKind::kSeparator:
        out.frame.h = 1;
        break;
      case ElementKind::kCheckbox: {
        out.frame.h = kCheckboxHeight;
        break;
      }
      case ElementKind::kRow: {
        PangoLayout* label = make_layout(scratch.cr, e.text, style_of(e, false), kColumn);
        Measured l = measure(label);
        g_object_unref(label);
        // A label 80 wide leaves min(190, 208) = 190 for the value; one 150 wide leaves min(190,
        // 138) = 138.
        double value_max = std::min(kValueMax, kColumn - l.width - kLabelGap);
        PangoLayout* value = make_layout(scratch.cr, e.value, style_of(e, true), std::max(1.0, value_max));
        // The value's own width: its longest line, never beyond the limit.
        PangoRectangle ink, logical;
        // Pixel extents are rounded outwards, so the frame is not narrower than the longest line
        // unless the limit cuts it, and the value does not wrap differently when laid out again at
        // that width.
        pango_layout_get_pixel_extents(value, &ink, &logical);
        Measured v = measure(value);
        g_object_unref(value);
        double value_w = std::min<double>(value_max, logical.width);
        // The right edge is fixed at 320: a value 100 wide starts at 220.
        out.value_frame = {kLeft + kColumn - value_w, y + kRowPadding, value_w, v.height};
        // Puts the label's baseline on the value's first baseline. With baselines of 12 for the
        // value and 11 for the label, the label starts 7 below the row's top; the max keeps it
        // from rising into the padding.
        double label_y = std::max(y + kRowPadding, out.value_frame.y + v.baseline - l.baseline);
        out.label_frame = {kLeft, label_y, l.width, l.height};
        // The value normally sets the height; the second term covers a label that reaches further
        // down.
        out.frame.h = std::max(v.height + 2 * kRowPadding, label_y + l.height - y);
        break;
      }
      default: {
        PangoLayout* layout = make_layout(scratch.cr, e.text, style_of(e, false), kColumn);
        out.frame.h = measure(layout).height;
        g_object_unref(layout);
        break;
      }
    }
    y += out.frame.h + e.spacing_after;
    laid_out_.push_back(out);
  }
  // The last element's spacing does not count towards the content.
  if (!elements_.empty()) y -= elements_.back().spacing_after;
  content_height_ = y + kBottom;
  // Moves nothing by itself, but clamps the old scroll position to the new content and view
  // heights.
  scroll_by(0);
}

// Content 900 tall in a view of 300 scrolls from 0 to 600. Content that fits gives a limit of 0,
// which pins it to the top.
void PanelView::scroll_by(double dy) {
  double most = std::max(0.0, content_height_ - view_height_);
  scroll_ = std::clamp(scroll_ + dy, 0.0, most);
}

void PanelView::draw(cairo_t* cr, double height, bool show_scroll_indicator) const {
  // The clip and the scroll translation below must not reach the caller or the indicator, which is
  // drawn after the restore and so stays fixed to the view.
  cairo_save(cr);
  cairo_rectangle(cr, 0, 0, kPanelWidth, height);
  cairo_clip(cr);
  set_colour(cr, Palette::panel);
  cairo_paint(cr);
  cairo_translate(cr, 0, -scroll_);
  for (size_t i = 0; i < laid_out_.size(); ++i) {
    const LaidOutElement& e = laid_out_[i];
    switch (e.element.kind) {
      case ElementKind::kSeparator:
        set_colour(cr, Palette::border_soft);
        cairo_rectangle(cr, e.frame.x, e.frame.y, e.frame.w, e.frame.h);
        cairo_fill(cr);
        // Continues the element loop, past the text drawing below the switch.
        continue;
      case ElementKind::kCheckbox: {
        Rect box{e.frame.x + 1, e.frame.y + (e.frame.h - kCheckboxBox) / 2, kCheckboxBox, kCheckboxBox};
        if (checkbox_on_) {
          set_colour(cr, Palette::accent_strong);
          cairo_rectangle(cr, box.x, box.y, box.w, box.h);
          cairo_fill(cr);
          set_colour(cr, Palette::base);
          cairo_set_line_width(cr, 2);
          cairo_move_to(cr, box.x + 3, box.y + 7.5);
          cairo_line_to(cr, box.x + 6, box.y + 10.5);
          cairo_line_to(cr, box.x + 11, box.y + 4);
          cairo_stroke(cr);
        } else {
          set_colour(cr, Palette::text_tertiary);
          cairo_set_line_width(cr, 1);
          // A stroke is centred on its path, so the half-unit inset keeps the one-unit outline
          // inside the box.
          cairo_rectangle(cr, box.x + 0.5, box.y + 0.5, box.w - 1, box.h - 1);
          cairo_stroke(cr);
        }
        PangoLayout* title = make_layout(cr, e.element.text, style_of(e.element, false), 0);
        Measured m = measure(title);
        set_colour(cr, Palette::text_secondary);
        cairo_move_to(cr, box.x + box.w + 6, e.frame.y + (e.frame.h - m.height) / 2);
        pango_cairo_show_layout(cr, title);
        g_object_unref(title);
        continue;
      }
      default:
        break;
    }
    // Draws the main text first, then a row's value; other kinds leave after the first pass.
    for (bool value : {false, true}) {
      if (value && e.element.kind != ElementKind::kRow) break;
      PangoLayout* layout = element_layout(cr, e, value);
      if (selecting_ && *selecting_ == i && selecting_value_ == value && anchor_ != cursor_) {
        PangoAttrList* attrs = pango_layout_get_attributes(layout);
        // The list belongs to the layout, so a copy is extended. It keeps the letter spacing and
        // hyphen settings, without which selected text could shift or break differently.
        attrs = attrs ? pango_attr_list_copy(attrs) : pango_attr_list_new();
        PangoAttribute* highlight = pango_attr_background_new(0x5A00, 0x4A00, 0x3000);
        // Byte offsets into the text. A drag may run backwards, so the smaller end comes first.
        highlight->start_index = static_cast<guint>(std::min(anchor_, cursor_));
        highlight->end_index = static_cast<guint>(std::max(anchor_, cursor_));
        pango_attr_list_insert(attrs, highlight);
        pango_layout_set_attributes(layout, attrs);
        pango_attr_list_unref(attrs);
      }
      const Rect& at = value ? e.value_frame : (e.element.kind == ElementKind::kRow ? e.label_frame : e.frame);
      set_colour(cr, style_of(e.element, value).colour);
      cairo_move_to(cr, at.x, at.y);
      pango_cairo_show_layout(cr, layout);
      g_object_unref(layout);
    }
  }
  cairo_restore(cr);

  if (show_scroll_indicator && content_height_ > height && height > 0) {
    // With a view of 300 and content of 1200 the bar is 75 long and travels 221. At the full
    // scroll of 900 it runs from 223 to 298, leaving the same 2 units as at the top. The minimum
    // of 24 keeps it visible for very long content.
    double bar = std::max(24.0, height * height / content_height_);
    double travel = height - bar - 4;
    double top = 2 + travel * (scroll_ / (content_height_ - height));
    cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
    // The path is not part of the state that cairo_restore() resets, so without this a line could
    // join the last text position to the first arc.
    cairo_new_sub_path(cr);
    double x = kPanelWidth - 8, r = 2.5;  // a bar 2r = 5 units wide
    cairo_arc(cr, x + r, top + r, r, kPi, 2 * kPi);
    cairo_arc(cr, x + r, top + bar - r, r, 0, kPi);
    cairo_close_path(cr);
    cairo_fill(cr);
  }
}

// Returns the element and the byte offset of the nearest character edge, or nothing when the point
// misses the selectable frames. Frame edges count as inside, which pointer() relies on when it
// clamps a drag.
std::optional<PanelView::Hit> PanelView::hit(double x, double y) const {
  Scratch scratch;
  double content_y = y + scroll_;
  for (size_t i = 0; i < laid_out_.size(); ++i) {
    const LaidOutElement& e = laid_out_[i];
    if (!selectable(e.element.kind)) continue;
    bool value = e.element.kind == ElementKind::kRow;
    const Rect& at = value ? e.value_frame : e.frame;
    if (content_y < at.y || content_y > at.y + at.h || x < at.x || x > at.x + at.w) continue;
    PangoLayout* layout = element_layout(scratch.cr, e, value);
    int index = 0, trailing = 0;
    // Gives the byte where the character under the point starts, and in `trailing` how many
    // characters to step over if the point is on its far half. On the far half of a two-byte
    // letter at byte 4, the loop below moves the offset to 6.
    pango_layout_xy_to_index(layout, static_cast<int>((x - at.x) * PANGO_SCALE),
                             static_cast<int>((content_y - at.y) * PANGO_SCALE), &index, &trailing);
    const char* text = pango_layout_get_text(layout);
    const char* p = text + index;
    for (; trailing > 0 && *p; --trailing) p = g_utf8_next_char(p);
    g_object_unref(layout);
    return Hit{i, static_cast<int>(p - text), value};
  }
  return std::nullopt;
}

bool PanelView::pointer(Pointer kind, double x, double y) {
  if (kind == Pointer::kPress) {
    for (const LaidOutElement& e : laid_out_) {
      if (e.element.kind != ElementKind::kCheckbox) continue;
      double content_y = y + scroll_;
      if (content_y >= e.frame.y && content_y <= e.frame.y + e.frame.h && x >= e.frame.x &&
          x <= e.frame.x + e.frame.w) {
        // Returns before the reset below, so clicking the checkbox keeps the selection. The
        // checkbox state itself changes only through set_checkbox() or set_content().
        return true;
      }
    }
    // A press anywhere else drops the old selection, even when it starts no new one.
    selecting_.reset();
    if (std::optional<Hit> h = hit(x, y)) {
      selecting_ = h->element;
      selecting_value_ = h->value;
      anchor_ = cursor_ = h->index;
    }
    return false;
  }
  // Moves and releases share this path: both move the selection's end, and a release keeps the
  // selection for selected_text().
  if (!selecting_) return false;
  // While dragging, the selection stays inside the label it started in.
  const LaidOutElement& e = laid_out_[*selecting_];
  const Rect& at = selecting_value_ ? e.value_frame : e.frame;
  double cx = std::clamp(x, at.x, at.x + at.w);
  // Clamped in content coordinates, then converted back because hit() adds the scroll again. A
  // pointer below the text thus selects along its last line.
  double cy = std::clamp(y + scroll_, at.y, at.y + at.h) - scroll_;
  if (std::optional<Hit> h = hit(cx, cy); h && h->element == *selecting_) cursor_ = h->index;
  return false;
}

// Offsets are in bytes but lie on character boundaries, since hit() steps over whole characters.
// In "IMG_0001.JPG", a drag from 9 back to 4 gives "0001.".
std::string PanelView::selected_text() const {
  if (!selecting_ || anchor_ == cursor_) return "";
  const LaidOutElement& e = laid_out_[*selecting_];
  const std::string& text = selecting_value_ ? e.element.value : e.element.text;
  size_t from = static_cast<size_t>(std::min(anchor_, cursor_));
  size_t to = static_cast<size_t>(std::max(anchor_, cursor_));
  // An end beyond the text yields an empty result, not a shortened one.
  if (to > text.size()) return "";
  return text.substr(from, to - from);
}

// Fields are separated by tabs and frames are unscrolled, so the output does not change with the
// scroll position. A separator's line ends after the mono flag.
std::string PanelView::describe() const {
  std::ostringstream out;
  for (const LaidOutElement& e : laid_out_) {
    out << kind_name(e.element.kind) << '\t' << frame_text(e.frame) << "\tmono=" << e.element.mono;
    if (e.element.kind == ElementKind::kRow) {
      out << '\t' << e.element.text << '\t' << e.element.value << "\tlabel=" << frame_text(e.label_frame)
          << "\tvalue=" << frame_text(e.value_frame);
    } else if (e.element.kind == ElementKind::kCheckbox) {
      out << '\t' << e.element.text << '\t' << (checkbox_on_ ? "on" : "off");
    } else if (e.element.kind != ElementKind::kSeparator) {
      out << '\t' << e.element.text;
    }
    out << '\n';
  }
  return out.str();
}

}  // namespace phorvex::preview
