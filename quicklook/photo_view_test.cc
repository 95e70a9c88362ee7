/*
 * Checks the photo view's geometry as numbers and its painting as pixels read back from memory.
 * Each case uses a view of 839 x 760, so the rectangles expected in one test also explain the
 * pixel positions probed in another.
 */
#include "quicklook/photo_view.h"

#include <gtest/gtest.h>

#include "quicklook/palette.h"

namespace phorvex::preview {
namespace {

Image grey(uint32_t w, uint32_t h) {
  Image image(w, h);
  std::fill(image.rgb.begin(), image.rgb.end(), 128);
  return image;
}

struct Pixel {
  int r, g, b;
  bool operator==(const Pixel&) const = default;
};

// Draws the view into an 839 x 760 image and reads pixels back.
class Drawn {
 public:
  explicit Drawn(const PhotoView& view)
      : surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 839, 760)) {
    cairo_t* cr = cairo_create(surface_);
    view.draw(cr, 839, 760);
    cairo_destroy(cr);
    // Pending drawing must reach the memory before at() reads it directly.
    cairo_surface_flush(surface_);
  }
  ~Drawn() { cairo_surface_destroy(surface_); }
  // The position isn't checked, so x must be below 839 and y below 760, neither negative.
  Pixel at(int x, int y) const {
    const unsigned char* row = cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
    uint32_t v = reinterpret_cast<const uint32_t*>(row)[x];
    return {int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF)};
  }

 private:
  cairo_surface_t* surface_;
};

constexpr Pixel kAccent{Palette::accent_strong.r, Palette::accent_strong.g, Palette::accent_strong.b};
constexpr Pixel kGrey{128, 128, 128};

TEST(PhotoViewTest, ImagesFitTheAreaEnlargedOrReduced) {
  // Both sizes are 4:3, so they end in the same rectangle: one is scaled by 0.19975, the other by
  // 1.9975.
  for (Size size : {Size{4000, 3000}, Size{400, 300}}) {
    PhotoView view;
    view.set_image(grey(size.width, size.height));
    std::optional<Rect> r = view.image_rect(839, 760);
    ASSERT_TRUE(r);
    EXPECT_DOUBLE_EQ(r->x, 20);
    EXPECT_DOUBLE_EQ(r->y, 80.375);
    EXPECT_DOUBLE_EQ(r->w, 799);
    EXPECT_DOUBLE_EQ(r->h, 599.25);
  }
  PhotoView empty;
  empty.set_image(Image(0, 0));
  EXPECT_FALSE(empty.image_rect(839, 760));
}

TEST(PhotoViewTest, TheFocusBoxIsDrawnInTheAccentOverTheImage) {
  PhotoView view;
  view.set_image(grey(4000, 3000));
  view.set_focus(FocusPoint{45, 45, 10, 10});
  Drawn drawn(view);
  // The box is 79.9 x 59.925 around (419.5, 380), so its left edge is at 379.55 and its top at
  // about 350.04. The accent line covers the 2 units inside each edge; these four pixels lie
  // wholly within it, one per side, so no smoothing changes their colour.
  for (auto [x, y] : {std::pair{380, 380}, {458, 380}, {419, 351}, {419, 408}}) {
    EXPECT_EQ(drawn.at(x, y), kAccent) << x << "," << y;
  }
  // Just left of the dark outer line, which starts at 378.55; the next probe is the middle of the
  // box, which stays unfilled.
  EXPECT_EQ(drawn.at(376, 380), kGrey);
  EXPECT_EQ(drawn.at(419, 380), kGrey);

  view.set_show_focus(false);
  Drawn hidden(view);
  EXPECT_EQ(hidden.at(380, 380), kGrey);
}

TEST(PhotoViewTest, SmallFocusAreasGrowAroundTheirCentre) {
  PhotoView view;
  view.set_image(grey(4000, 3000));
  // An area of no size at the image's top left corner still gets a box, half of it outside the
  // image.
  view.set_focus(FocusPoint{0, 0, 0, 0});
  std::optional<Rect> box = view.focus_rect(839, 760);
  ASSERT_TRUE(box);
  EXPECT_DOUBLE_EQ(box->w, 40);
  EXPECT_DOUBLE_EQ(box->x + box->w / 2, 20);
  EXPECT_DOUBLE_EQ(box->y + box->h / 2, 80.375);
}

TEST(PhotoViewTest, WithoutAnImageThePlaceholderIsCentred) {
  PhotoView view;
  view.set_placeholder("No preview");
  Drawn drawn(view);
  EXPECT_EQ(drawn.at(10, 10), (Pixel{Palette::base.r, Palette::base.g, Palette::base.b}));
  // Some text colour near the centre, none far from it.
  bool text = false;
  // The window surrounds the view's centre at (419.5, 380). Any pixel that differs from the base
  // colour counts, since smoothed glyph edges needn't have the exact text colour.
  for (int x = 380; x < 460 && !text; ++x) {
    for (int y = 370; y < 390 && !text; ++y) text = drawn.at(x, y) != Pixel{Palette::base.r, Palette::base.g, Palette::base.b};
  }
  EXPECT_TRUE(text);
}

}  // namespace
}  // namespace phorvex::preview
