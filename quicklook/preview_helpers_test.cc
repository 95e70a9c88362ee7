// The preview's small helpers: the orientation read from a file's own bytes, the fallback
// picture and the stored focus preference.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/platform/paths.h"
#include "app/src/images/jpeg_codec.h"
#include "app/src/images/orientation.h"
#include "quicklook/exif_orientation.h"
#include "quicklook/fallback_image.h"
#include "quicklook/focus_preference.h"
#include "tests/exiftool_testing.h"
#include "tests/heic_testing.h"
#include "tests/test_images.h"
#include "tests/test_support.h"

namespace phorvex::preview {
namespace {

// A little-endian TIFF header with one IFD0 entry: tag 274 SHORT `value`.
std::string tiff_with_orientation(uint16_t value) {
  // The explicit lengths keep the zero bytes, which would otherwise end the string early. The last
  // four bytes say that the first IFD starts at offset 8, right after this header.
  std::string t("II*\0\x08\0\0\0", 8);
  t += std::string("\x01\0", 2);                                // one entry
  t += std::string("\x12\x01\x03\0\x01\0\0\0", 8);              // tag 274, SHORT, count 1
  // The entry's value field is four bytes, and a SHORT sits in the first two, low byte first: 6
  // becomes 06 00 00 00. Only the low byte is written, so `value` must stay below 256.
  t += std::string(1, char(value & 0xFF)) + std::string(3, '\0');
  t += std::string(4, '\0');                                    // no next IFD
  return t;
}

std::string jpeg_with_orientation(const std::string& jpeg, uint16_t value) {
  std::string exif = std::string("Exif\0\0", 6) + tiff_with_orientation(value);
  // A JPEG segment's length counts its own two bytes but not the marker. Here 6 + 26 bytes of EXIF
  // give 34, written high byte first although the TIFF data inside is little-endian.
  size_t length = exif.size() + 2;
  std::string app1 = std::string("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xFF) + exif;
  // The segment goes right after the two-byte start marker, ahead of whatever the encoder wrote.
  return jpeg.substr(0, 2) + app1 + jpeg.substr(2);
}

TEST(PreviewHelpersTest, OrientationFromTheFilesOwnBytes) {
  EXPECT_EQ(tiff_orientation(tiff_with_orientation(6)), 6);
  // EXIF orientations run from 1 to 8, so 9 counts as none.
  EXPECT_EQ(tiff_orientation(tiff_with_orientation(9)), std::nullopt);
  EXPECT_EQ(read_exif_orientation("not an image"), std::nullopt);
  EXPECT_EQ(read_exif_orientation(std::string("\xFF\xD8\xFF\xE1\xFF\xFF", 6)), std::nullopt);  // cut short
  std::string png = std::string("\x89PNG\r\n\x1a\n", 8);
  std::string exif = tiff_with_orientation(8);
  auto be32 = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
  // A PNG chunk is a big-endian length, a type, the data and a checksum. The checksum here is just
  // 0, so the test also shows that the orientation is read without a matching one.
  png += be32(exif.size()) + "eXIf" + exif + be32(0);
  EXPECT_EQ(read_exif_orientation(png), 8);
}

TEST(PreviewHelpersTest, TheFallbackPictureIsUprightAndAtMost1800) {
  Image wide(6000, 4000);
  // Orientation 6 means a quarter turn, so 6000 x 4000 becomes 4000 x 6000 and is then scaled by
  // 0.3 to 1200 x 1800. Without the turn the result would be 1800 x 1200.
  std::string jpeg = jpeg_with_orientation(encode_jpeg(wide, 80), 6);
  std::optional<Image> upright = fallback_preview_from_bytes(jpeg);
  ASSERT_TRUE(upright);
  EXPECT_EQ(upright->size(), (Size{1200, 1800}));
  std::optional<Image> small = fallback_preview_from_bytes(encode_jpeg(Image(400, 300), 80));
  ASSERT_TRUE(small);
  EXPECT_EQ(small->size(), (Size{400, 300}));  // never enlarged
  EXPECT_FALSE(fallback_preview_from_bytes("garbage"));
  EXPECT_FALSE(fallback_preview("/nonexistent/x.jpg"));
}

TEST(PreviewHelpersTest, HeicCmykAndPhotoshopFallbackPicturesAreUprightAndInColour) {
  const testing::Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255};
  const Image upright = testing::quadrant_image(2400, 1600, red, green, blue, white);
  // Orientation 8 is the opposite quarter turn to 6, so pixels stored this way and tagged 6 come
  // out upright again.
  const Image sideways = apply_orientation(upright, 8);
  testing::TempDir dir;
  struct Case {
    std::string name;
    std::string bytes;
  } cases[] = {
      {"heif-enc, EXIF orientation 6", testing::read_file(testing::heif_enc_file(dir / "a.heic", sideways, 6))},
      {"rotation property and EXIF 6", testing::read_file(testing::turned_heic_file(dir / "b.heic", sideways, 6))},
      {"CMYK JPEG", testing::cmyk_jpeg(upright, true)},
      {"Photoshop", testing::photoshop_document(upright, 3, 8, true)},
  };
  // Checks that the tag really is in the HEIC file, so the first case can't pass merely for lack
  // of a turn.
  EXPECT_EQ(read_exif_orientation(cases[0].bytes), 6);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<Image> picture = fallback_preview_from_bytes(c.bytes);
    ASSERT_TRUE(picture);
    // Catches a turn that is missed or, in the second case, applied once for each of its two
    // records: either would leave a portrait picture of 1200 x 1800.
    ASSERT_EQ(picture->size(), (Size{1800, 1200}));
    // Each probe lies well inside its own 900 x 600 quadrant, away from blurred borders. Four
    // different colours also expose a mirrored or upside-down picture, which the size can't show;
    // the tolerance of 24 leaves room for lossy coding and colour conversion.
    EXPECT_LE(testing::colour_distance(testing::pixel_at(*picture, 400, 300), red), 24);
    EXPECT_LE(testing::colour_distance(testing::pixel_at(*picture, 1400, 300), green), 24);
    EXPECT_LE(testing::colour_distance(testing::pixel_at(*picture, 400, 900), blue), 24);
    EXPECT_LE(testing::colour_distance(testing::pixel_at(*picture, 1400, 900), white), 24);
  }
}

TEST(PreviewHelpersTest, TheFocusPreferenceIsStoredAndGarbageMeansTrue) {
  testing::TempDir config;
  // Points the preference at an empty temporary directory, so the first read finds nothing stored
  // and the user's own setting is left alone.
  testing::ScopedEnv xdg("XDG_CONFIG_HOME", config.path().string());
  EXPECT_TRUE(read_show_focus_point());
  EXPECT_TRUE(store_show_focus_point(false));
  EXPECT_FALSE(read_show_focus_point());
  EXPECT_TRUE(store_show_focus_point(true));
  EXPECT_TRUE(read_show_focus_point());
  // Two kinds of garbage: text that isn't JSON, then valid JSON whose value is a string instead of
  // a boolean.
  testing::write_file(paths::quicklook_defaults_file(), "{not json");
  EXPECT_TRUE(read_show_focus_point());
  testing::write_file(paths::quicklook_defaults_file(), R"({"showFocusPoint": "no"})");
  EXPECT_TRUE(read_show_focus_point());
}

}  // namespace
}  // namespace phorvex::preview
