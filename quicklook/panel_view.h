// PanelView: the metadata panel laid out and drawn with pango and cairo: a 340-unit column with
// insets 18/20/24/20, elements stacked with their spacing, rows as a left label and a right-aligned
// value wrapped at min(190, 300 - label width - 12) with their first baselines aligned. It
// scrolls with the wheel (an overlay indicator shows while scrolling), selects text with a drag
// inside a selectable label and hands the selection out for copying.
// Used on the host's main thread only.
#pragma once

#include <cairo.h>

#include <optional>
#include <string>
#include <vector>

#include "quicklook/panel_content.h"
#include "quicklook/photo_view.h"

namespace phorvex::preview {

inline constexpr double kPanelWidth = 340;

struct LaidOutElement {
  PanelElement element;
  Rect frame;        // the element in panel coordinates (unscrolled)
  Rect label_frame;  // rows: the label
  Rect value_frame;  // rows: the value
};

class PanelView {
 public:
  void set_content(const PanelContent& content, bool checkbox_on);
  void set_checkbox(bool on) { checkbox_on_ = on; }

  // Lays the content out (measuring text with pango) for a panel `height` units tall.
  void layout(double height);
  const std::vector<LaidOutElement>& laid_out() const { return laid_out_; }
  double content_height() const { return content_height_; }
  double scroll() const { return scroll_; }

  // Draws the panel with its left edge at x = 0.
  void draw(cairo_t* cr, double height, bool show_scroll_indicator) const;

  // Scrolls by `dy` units (positive moves the content up), kept inside the content.
  void scroll_by(double dy);

  enum class Pointer { kPress, kMove, kRelease };
  // A pointer event at panel coordinates; answers true when the focus checkbox was clicked.
  bool pointer(Pointer kind, double x, double y);
  std::string selected_text() const;

  // One line an element: kind, frame, mono flag, text (and value).
  std::string describe() const;

 private:
  struct Hit {
    size_t element;
    int index;
    bool value;
  };
  std::optional<Hit> hit(double x, double y) const;

  std::vector<PanelElement> elements_;
  std::vector<LaidOutElement> laid_out_;
  bool checkbox_on_ = true;
  double content_height_ = 0;
  double view_height_ = 0;
  double scroll_ = 0;
  // The selection: one label, from `anchor_` to `cursor_` (byte indices).
  std::optional<size_t> selecting_;
  bool selecting_value_ = false;
  int anchor_ = 0, cursor_ = 0;
};

}  // namespace phorvex::preview
