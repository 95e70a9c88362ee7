/*
 * Checks the focus-point functions from three sides: whole records run through extract_focus
 * against a JSON case table, one box turned by orient_box for valid and invalid orientations, and
 * the text parsers on well-formed and broken input. A last test feeds numbers near the limits of
 * double, where the result must still lie inside the image. Box values are compared with a
 * tolerance, parsed numbers exactly.
 */
#include "app/src/makernotes/focus_point.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace phorvex {
namespace {

TEST(FocusPointTest, BrandRulesFromTheCaseTable) {
  ExifValue cases = parse_exif_json(testing::read_file(testing::source_dir() / "tests/fixtures/focus/focus_cases.json"));
  ASSERT_TRUE(cases.is_array());
  ASSERT_FALSE(cases.items().empty());
  for (const ExifValue& c : cases.items()) {
    // A case must carry name, brand, record, orientation and focus, since those lookups are
    // dereferenced directly; model and path may be left out.
    std::string name = c.find("name")->string_value();
    std::optional<std::string> model;
    if (const ExifValue* m = c.find("model")) model = m->string_value();
    std::string path = c.find("path") ? c.find("path")->string_value() : "photo.jpg";
    std::optional<FocusPoint> got = extract_focus(c.find("brand")->string_value(), *c.find("record"), model,
                                                  *c.find("orientation")->integer_value(), path);
    const ExifValue& want = *c.find("focus");
    // A null focus means the record must give no box at all, which is not the same as a box of
    // zeros.
    if (want.is_null()) {
      EXPECT_FALSE(got) << name;
      continue;
    }
    ASSERT_TRUE(got) << name;
    EXPECT_NEAR(got->x, want.find("x")->number_value(), 1e-5) << name;
    EXPECT_NEAR(got->y, want.find("y")->number_value(), 1e-5) << name;
    EXPECT_NEAR(got->w, want.find("w")->number_value(), 1e-5) << name;
    EXPECT_NEAR(got->h, want.find("h")->number_value(), 1e-5) << name;
  }
}

TEST(FocusPointTest, OrientBoxForEveryOrientation) {
  const Box box{0.1, 0.2, 0.3, 0.4};  // corners (0.1, 0.2) and (0.4, 0.6)
  struct Case {
    int64_t orientation;
    Box want;
  };
  // Orientations 5 to 8 swap width and height. For 6 the new x is 1 - (0.2 + 0.4) = 0.4 and the
  // new y is the old x, 0.1; for 7 the new y is 1 - (0.1 + 0.3) = 0.6.
  const Case cases[] = {
      {1, {0.1, 0.2, 0.3, 0.4}},  // as stored
      {2, {0.6, 0.2, 0.3, 0.4}},  // mirrored horizontally
      {3, {0.6, 0.4, 0.3, 0.4}},  // rotated 180
      {4, {0.1, 0.4, 0.3, 0.4}},  // mirrored vertically
      {5, {0.2, 0.1, 0.4, 0.3}},  // transposed
      {6, {0.4, 0.1, 0.4, 0.3}},  // rotated 90 clockwise
      {7, {0.4, 0.6, 0.4, 0.3}},  // transversed
      {8, {0.2, 0.6, 0.4, 0.3}},  // rotated 90 counter-clockwise
      {0, {0.1, 0.2, 0.3, 0.4}},
      {-6, {0.1, 0.2, 0.3, 0.4}},
      {9, {0.1, 0.2, 0.3, 0.4}},
  };
  for (const Case& c : cases) {
    Box got = orient_box(c.orientation, box);
    EXPECT_NEAR(got.x, c.want.x, 1e-12) << c.orientation;
    EXPECT_NEAR(got.y, c.want.y, 1e-12) << c.orientation;
    EXPECT_NEAR(got.w, c.want.w, 1e-12) << c.orientation;
    EXPECT_NEAR(got.h, c.want.h, 1e-12) << c.orientation;
  }
}

TEST(FocusPointTest, TextParsers) {
  using P = std::optional<std::pair<double, double>>;
  EXPECT_EQ(parse_wxh("6000x4000"), P(std::make_pair(6000.0, 4000.0)));
  EXPECT_EQ(parse_wxh("720 x 480"), P(std::make_pair(720.0, 480.0)));
  EXPECT_EQ(parse_wxh("6000X4000"), std::nullopt);
  EXPECT_EQ(parse_wxh("x480"), std::nullopt);
  EXPECT_EQ(parse_pentax_af_area("336,224 (something)"), P(std::make_pair(336.0, 224.0)));
  // Cutting at "(" leaves "336 " without a comma; the comma inside the parentheses must not count.
  EXPECT_EQ(parse_pentax_af_area("336 (2,3)"), std::nullopt);
  EXPECT_EQ(parse_pentax_af_area(" 1.5 , -2 "), P(std::make_pair(1.5, -2.0)));
  EXPECT_EQ(parse_olympus_af_areas("(118,32)-(137,49)"), (std::array<double, 4>{118, 32, 137, 49}));
  // A sign or a point only ends a run of digits, so -1.5 yields 1 and 5.
  EXPECT_EQ(parse_olympus_af_areas("-1.5 2 3"), (std::array<double, 4>{1, 5, 2, 3}));
  EXPECT_EQ(parse_olympus_af_areas("1 2 3"), std::nullopt);

  ExifValue list = parse_exif_json(R"(["1 x 2.5\u00a03", 0, true, null, ""])");
  EXPECT_EQ(parse_number_list(list.items()[0]), (std::vector<double>{1, 2.5, 3}));
  EXPECT_EQ(parse_number_list(list.items()[1]), (std::vector<double>{0}));
  // A boolean gives an empty list, whereas null gives no list.
  EXPECT_EQ(parse_number_list(list.items()[2]), std::vector<double>{});
  EXPECT_EQ(parse_number_list(list.items()[3]), std::nullopt);
  EXPECT_EQ(parse_number_list(list.items()[4]), std::vector<double>{});
}

TEST(FocusPointTest, ExtremeValuesStayInsideTheImage) {
  ExifValue record = parse_exif_json(R"({"AFImageWidth":1e308,"AFImageHeight":1e-308,"AFAreaXPosition":-1.7e308,
      "AFAreaYPosition":-1e308,"AFAreaWidth":1.7e308,"AFAreaHeight":1e308})");
  std::optional<FocusPoint> p = extract_focus("Nikon", record, std::nullopt, 1, "x.nef");
  ASSERT_TRUE(p);
  // The height ratio alone, 1e308 / 1e-308, overflows to infinity. Both comparisons are false for
  // NaN, so the loop catches that too.
  for (double v : {p->x, p->y, p->w, p->h, p->x + p->w, p->y + p->h}) {
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 100);
  }
  EXPECT_FALSE(extract_focus("Nikon", parse_exif_json(R"({"AFImageWidth":1e400})"), std::nullopt, 1, "x"));
}

}  // namespace
}  // namespace phorvex
