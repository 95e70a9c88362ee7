#include "quicklook/panel_view.h"
#include "quicklook/palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace phorvex::preview {
namespace {

InspectedFile canon() {
  InspectedFile f;
  f.path = "/p/IMG_0001.JPG";
  f.filename = "IMG_0001.JPG";
  f.extension = "jpg";
  f.make = "Canon";
  f.model = "Canon EOS R5";
  f.lens = "RF24-105mm F4 L IS USM with a name long enough to wrap onto a second line";
  f.date_taken = "2023:07:14 18:22:05";
  f.maker_notes.brand = "Canon";
  f.maker_notes.fields = {{"AF mode", "One-shot"}};
  f.maker_notes.focus = FocusPoint{45, 45, 10, 10};
  f.has_sidecar = true;
  return f;
}

// The panel of canon() laid out for a view `height` units tall.
PanelView laid_out_panel(double height) {
  PanelContent content;
  render(content, canon());
  PanelView view;
  view.set_content(content, true);
  view.layout(height);
  return view;
}

TEST(PanelViewTest, ElementsStackWithTheirSpacingInsideTheInsets) {
  PanelContent content;
  render(content, canon());
  PanelView view = laid_out_panel(760);
  const auto& laid = view.laid_out();
  ASSERT_EQ(laid.size(), content.elements().size());
  EXPECT_DOUBLE_EQ(laid.front().frame.y, 18);
  for (size_t i = 0; i < laid.size(); ++i) {
    const LaidOutElement& e = laid[i];
    EXPECT_DOUBLE_EQ(e.frame.x, 20);
    EXPECT_DOUBLE_EQ(e.frame.w, 300);
    if (i + 1 < laid.size()) {
      EXPECT_DOUBLE_EQ(laid[i + 1].frame.y, e.frame.y + e.frame.h + e.element.spacing_after) << i;
    }
    if (e.element.kind == ElementKind::kSeparator) {
      EXPECT_DOUBLE_EQ(e.frame.h, 1);
    }
    if (e.element.kind != ElementKind::kRow) continue;
    // Values sit right, at most 190 wide and clear of the label, inside 6 units of padding.
    EXPECT_DOUBLE_EQ(e.value_frame.x + e.value_frame.w, 320) << e.element.text;
    EXPECT_LE(e.value_frame.w, 190);
    EXPECT_GE(e.value_frame.x, e.label_frame.x + e.label_frame.w + 12 - 0.01) << e.element.text;
    EXPECT_DOUBLE_EQ(e.value_frame.y, e.frame.y + 6);
    EXPECT_DOUBLE_EQ(e.frame.h, e.value_frame.h + 12);
  }
  // The long lens name wraps: its value is taller than one line.
  auto lens = std::find_if(laid.begin(), laid.end(), [](const LaidOutElement& e) { return e.element.text == "Lens"; });
  ASSERT_NE(lens, laid.end());
  EXPECT_GT(lens->value_frame.h, lens->label_frame.h * 1.5);
  EXPECT_GT(view.content_height(), 760);
}

// Whether any pixel of the 340-unit panel drawn into `surface` differs from the panel colour
// inside the rectangle [x0, x1) x [y0, y1).
bool drawn_inside(cairo_surface_t* surface, int x0, int y0, int x1, int y1) {
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      uint32_t argb = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
      if (((argb >> 16) & 0xff) != Palette::panel.r || ((argb >> 8) & 0xff) != Palette::panel.g ||
          (argb & 0xff) != Palette::panel.b) {
        return true;
      }
    }
  }
  return false;
}

TEST(PanelViewTest, UnbreakableWordsWrapInsideTheirColumnWithoutHyphens) {
  const std::string word(120, 'W');  // no break opportunity anywhere
  InspectedFile f = canon();
  f.filename = "IMG_" + std::string(60, '0') + ".JPG";
  f.lens = "XF" + word;
  f.caption = "Caption" + word;
  f.has_serial_numbers = true;
  PanelContent content;
  render(content, f);
  content.note("No preview for /photos/" + word + ".CR2");
  PanelView view;
  view.set_content(content, true);
  view.layout(2000);
  double height = view.content_height();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 340, static_cast<int>(height));
  cairo_t* cr = cairo_create(surface);
  view.draw(cr, height, false);
  cairo_destroy(cr);
  // Nothing is drawn in the right inset, past the column's 300 units.
  EXPECT_FALSE(drawn_inside(surface, 321, 0, 340, static_cast<int>(height)));
  for (const LaidOutElement& e : view.laid_out()) {
    if (e.element.kind != ElementKind::kRow) continue;
    // The gap between a row's label and its value stays empty, over the row's whole height.
    int gap_from = static_cast<int>(std::ceil(e.label_frame.x + e.label_frame.w)) + 1;
    int gap_to = static_cast<int>(std::floor(e.value_frame.x)) - 1;
    EXPECT_FALSE(drawn_inside(surface, gap_from, static_cast<int>(e.frame.y), gap_to,
                              static_cast<int>(e.frame.y + e.frame.h)))
        << e.element.text;
    if (e.element.text == "Lens" || e.element.text == "Caption") {
      EXPECT_GT(e.value_frame.h, 4 * e.label_frame.h) << e.element.text;  // wrapped over several lines
    }
  }
  // The title and the note wrap too: several lines each.
  EXPECT_GT(view.laid_out().front().frame.h, 30);
  EXPECT_GT(view.laid_out().back().frame.h, 30);
  cairo_surface_destroy(surface);
}

// A panel holding only a header with `title`, laid out and drawn 340 x 200.
struct TitlePanel {
  PanelView view;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 340, 200);
  explicit TitlePanel(const std::string& title) {
    PanelContent content;
    content.header(title, std::nullopt);
    view.set_content(content, true);
    view.layout(200);
    cairo_t* cr = cairo_create(surface);
    view.draw(cr, 200, false);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
  }
  ~TitlePanel() { cairo_surface_destroy(surface); }
  double title_height() const { return view.laid_out().front().frame.h; }
  // The pixel rows [y0, y1) as bytes.
  std::string rows(int y0, int y1) const {
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    return std::string(reinterpret_cast<const char*>(data) + y0 * stride, static_cast<size_t>((y1 - y0) * stride));
  }
};

TEST(PanelViewTest, ATitleBrokenInsideAWordGainsNoHyphen) {
  // The longest run of the letter that fits one line, drawn alone, is exactly the first line of a
  // longer run: no hyphen is added where the line breaks.
  size_t fits = 1;
  double one_line = TitlePanel("W").title_height();
  while (TitlePanel(std::string(fits + 1, 'W')).title_height() == one_line) ++fits;
  ASSERT_GT(fits, 5u);
  TitlePanel alone(std::string(fits, 'W'));
  TitlePanel wrapped(std::string(fits * 3, 'W'));
  ASSERT_GT(wrapped.title_height(), 2 * one_line);
  int top = 18, bottom = 18 + static_cast<int>(one_line) - 2;
  EXPECT_TRUE(alone.rows(top, bottom) == wrapped.rows(top, bottom));
}

TEST(PanelViewTest, ScrollingStaysInsideTheContentAndTheCheckboxAnswersAClick) {
  PanelView view = laid_out_panel(300);
  view.scroll_by(-50);
  EXPECT_EQ(view.scroll(), 0);
  view.scroll_by(1e6);
  EXPECT_DOUBLE_EQ(view.scroll(), view.content_height() - 300);
  view.scroll_by(-1e6);
  auto box = std::find_if(view.laid_out().begin(), view.laid_out().end(),
                          [](const LaidOutElement& e) { return e.element.kind == ElementKind::kCheckbox; });
  ASSERT_NE(box, view.laid_out().end());
  view.scroll_by(box->frame.y - 10);
  double y = box->frame.y + box->frame.h / 2 - view.scroll();
  EXPECT_TRUE(view.pointer(PanelView::Pointer::kPress, 30, y));
  EXPECT_FALSE(view.pointer(PanelView::Pointer::kPress, 30, y + 200));
}

TEST(PanelViewTest, ADragInsideALabelSelectsItsText) {
  PanelView view = laid_out_panel(760);
  const LaidOutElement& title = view.laid_out().front();
  double y = title.frame.y + title.frame.h / 2;
  view.pointer(PanelView::Pointer::kPress, title.frame.x + 1, y);
  view.pointer(PanelView::Pointer::kMove, title.frame.x + title.frame.w, y);
  view.pointer(PanelView::Pointer::kRelease, title.frame.x + title.frame.w, y);
  EXPECT_EQ(view.selected_text(), "IMG_0001.JPG");
}

}  // namespace
}  // namespace phorvex::preview
