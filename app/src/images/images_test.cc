/*
 * These tests run the image code on small pictures built in memory or by the test helpers, plus a
 * few sample files. Most pictures have a different colour in each quarter, so one look at four
 * points shows wrong geometry as well as wrong colours. Tolerances are zero where the path is
 * exact and larger where a lossy codec or a colour conversion is involved. The tables of cases
 * print their input or name on failure.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/src/images/block_averager.h"
#include "app/src/images/file_extension.h"
#include "app/src/images/fit.h"
#include "app/src/images/image_decoder.h"
#include "app/src/images/heif_decoder.h"
#include "app/src/images/heif_transform.h"
#include "app/src/images/image_format.h"
#include "app/src/images/jpeg_codec.h"
#include "app/src/images/orientation.h"
#include "app/src/images/png_codec.h"
#include "tests/heic_testing.h"
#include "tests/test_images.h"
#include "tests/test_support.h"

namespace phorvex {
namespace {

namespace fs = std::filesystem;

using testing::colour_distance;
using testing::pixel_at;
using testing::Rgb;

// The colours lie far apart, so a swapped corner or colour channel exceeds the tolerances used
// below. The tests pass them in the order top left, top right, bottom left, bottom right.
const Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255};

// The s suffix keeps the zero bytes inside the literals; a plain C string would end at the first
// one. The literals are split after "\x18" because the f of "ftyp" is a hex digit and would be
// read as part of the escape.
TEST(ImageFormatTest, RecognisesFormatsByContent) {
  using namespace std::string_literals;
  // The box sizes count the whole "ftyp" box: 0x18 is 24 bytes, made of size, type, major brand,
  // version and two compatible brands. The case with 0x40 claims 64 bytes but has only 16, so it
  // is refused although its major brand would match.
  struct Case {
    std::string bytes;
    ImageFormat format;
  } cases[] = {
      {"\xFF\xD8\xFF\xE0rest"s, ImageFormat::kJpeg},
      {"\x89PNG\r\n\x1A\nrest"s, ImageFormat::kPng},
      {"II*\0rest"s, ImageFormat::kTiff},
      {"MM\0*rest"s, ImageFormat::kTiff},
      {"\0\0\0\x18" "ftypheic\0\0\0\0mif1heic"s, ImageFormat::kHeif},
      {"\0\0\0\x18" "ftypmif1\0\0\0\0mif1heic"s, ImageFormat::kHeif},
      {"\0\0\0\x14" "ftypisom\0\0\0\0mp41"s, ImageFormat::kUnknown},  // a video
      {"\0\0\0\x40" "ftypheic\0\0\0\0"s, ImageFormat::kUnknown},      // box longer than the bytes
      {"8BPS\0\1rest"s, ImageFormat::kPsd},
      {"8BPS\0\2rest"s, ImageFormat::kPsd},
      {"\xFF\xD8"s, ImageFormat::kUnknown},
      {"GIF89a"s, ImageFormat::kUnknown},
      {""s, ImageFormat::kUnknown},
  };
  for (const auto& c : cases) EXPECT_EQ(sniff_image_format(c.bytes), c.format) << c.bytes;
}

TEST(FileExtensionTest, LowerCasedTextAfterTheLastDot) {
  using namespace std::string_literals;
  struct Case {
    std::string path;
    std::optional<std::string> extension;
  } cases[] = {
      {"/p/IMG_0001.JPG", "jpg"},   {"/p/a.Cr2", "cr2"},      {"/p/photo.jpg.txt", "txt"},
      {"/p/.jpg", std::nullopt},    {"/p/notes", std::nullopt}, {"/p/a.jpg/", "jpg"},
      {"/p/..", std::nullopt},      {"/", std::nullopt},        {"", std::nullopt},
      {"/p/a.\xFFjpg"s, std::nullopt}, {"/p/\xFF.png"s, "png"}, {"/p/a.TİF", "ti\xCC\x87" "f"},
  };
  for (const auto& c : cases) EXPECT_EQ(lowercase_extension(c.path), c.extension) << c.path;
}

// The expected sizes follow from the smaller ratio. For 1000 x 800 in 1800 x 1800 it is 1.8, which
// gives 1800 x 1440, so an image smaller than the box grows.
TEST(FitTest, FitsWithinTheBox) {
  struct Case {
    Size image, box, expected;
  } cases[] = {
      {{240, 160}, {480, 480}, {480, 320}},     // enlarged
      {{6000, 4000}, {480, 480}, {480, 320}},
      {{100, 5000}, {480, 480}, {10, 480}},     // 9.6 rounds to 10
      {{1, 10000}, {480, 480}, {1, 480}},       // never below 1
      {{6000, 4000}, {1800, 1800}, {1800, 1200}},
      {{1000, 800}, {1800, 1800}, {1800, 1440}},
      {{3, 2}, {5, 5}, {5, 3}},                 // 3.33 rounds down
      {{4, 3}, {2, 2}, {2, 2}},                 // 1.5 rounds half away from zero
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fit_within(c.image, c.box), c.expected)
        << c.image.width << "x" << c.image.height << " in " << c.box.width;
  }
}

// Halving both sides makes 2 x 2 blocks that hold as much black as white. The mean of 127.5 is
// rounded up, so exactly 128 is expected everywhere, without tolerance.
TEST(BlockAveragerTest, StripesAverageToUniformGrey) {
  Image thumb = block_average(testing::striped_image(960, 640), {480, 320});
  for (uint32_t y = 0; y < thumb.height; ++y) {
    for (uint32_t x = 0; x < thumb.width; ++x) ASSERT_EQ(pixel_at(thumb, x, y), (Rgb{128, 128, 128}));
  }
}

TEST(BlockAveragerTest, UnevenBlocksCoverEverySourcePixelOnce) {
  // 5 columns onto 2: blocks [0,2) and [2,5).
  Image source(5, 1);
  const uint8_t values[5] = {10, 20, 30, 40, 80};
  // The three channels get the same value, so checking one of them is enough below.
  for (int x = 0; x < 5; ++x) source.rgb[x * 3] = source.rgb[x * 3 + 1] = source.rgb[x * 3 + 2] = values[x];
  Image out = block_average(source, {2, 1});
  // The first block is (10 + 20) / 2 = 15 and the second (30 + 40 + 80) / 3 = 50. A pixel counted
  // twice or left out would change one of them.
  EXPECT_EQ(pixel_at(out, 0, 0)[0], 15);
  EXPECT_EQ(pixel_at(out, 1, 0)[0], 50);
}

// Each source column fills two target columns and each source row three target rows. The points
// checked lie on both sides of the seams: columns 1 and 2, and rows 2 and 3.
TEST(BlockAveragerTest, EnlargingRepeatsSourcePixels) {
  Image source = testing::quadrant_image(2, 2, kRed, kGreen, kBlue, kWhite);
  Image out = block_average(source, {4, 6});
  EXPECT_EQ(pixel_at(out, 1, 2), kRed);
  EXPECT_EQ(pixel_at(out, 2, 2), kGreen);
  EXPECT_EQ(pixel_at(out, 1, 3), kBlue);
  EXPECT_EQ(pixel_at(out, 3, 5), kWhite);
}

// Values 1 to 4 keep the size, while 5 to 8 swap width and height. The values 0 and 9 lie outside
// the EXIF range and leave the picture as it is. For 6, a quarter turn clockwise, the stored
// bottom left (blue) ends up at the top left.
TEST(OrientationTest, EveryValueMovesTheCornersAsExifSays) {
  // Source 4 x 2: top-left red, top-right green, bottom-left blue, bottom-right white.
  const Image source = testing::quadrant_image(4, 2, kRed, kGreen, kBlue, kWhite);
  struct Case {
    int64_t orientation;
    Size size;
    Rgb tl, tr, bl, br;
  } cases[] = {
      {1, {4, 2}, kRed, kGreen, kBlue, kWhite},
      {2, {4, 2}, kGreen, kRed, kWhite, kBlue},
      {3, {4, 2}, kWhite, kBlue, kGreen, kRed},
      {4, {4, 2}, kBlue, kWhite, kRed, kGreen},
      {5, {2, 4}, kRed, kBlue, kGreen, kWhite},
      {6, {2, 4}, kBlue, kRed, kWhite, kGreen},
      {7, {2, 4}, kWhite, kGreen, kBlue, kRed},
      {8, {2, 4}, kGreen, kWhite, kRed, kBlue},
      {0, {4, 2}, kRed, kGreen, kBlue, kWhite},
      {9, {4, 2}, kRed, kGreen, kBlue, kWhite},
  };
  for (const auto& c : cases) {
    Image out = apply_orientation(source, c.orientation);
    // The size is asserted first, because the corner positions below are derived from it and a
    // wrong size would make their failures misleading.
    ASSERT_EQ(out.size(), c.size) << c.orientation;
    uint32_t r = out.width - 1, b = out.height - 1;
    EXPECT_EQ(pixel_at(out, 0, 0), c.tl) << c.orientation;
    EXPECT_EQ(pixel_at(out, r, 0), c.tr) << c.orientation;
    EXPECT_EQ(pixel_at(out, 0, b), c.bl) << c.orientation;
    EXPECT_EQ(pixel_at(out, r, b), c.br) << c.orientation;
  }
}

// Samples the middle of each quarter, well away from the seams, where averaging and lossy
// compression mix neighbouring colours. In a 64 x 48 image these are columns 16 and 48 and rows 12
// and 36. The tolerance is an upper bound on colour_distance, so 0 asks for a distance of zero.
void expect_quadrants(const Image& image, Rgb tl, Rgb tr, Rgb bl, Rgb br, int tolerance) {
  uint32_t qx = image.width / 4, qy = image.height / 4;
  EXPECT_LE(colour_distance(pixel_at(image, qx, qy), tl), tolerance);
  EXPECT_LE(colour_distance(pixel_at(image, 3 * qx, qy), tr), tolerance);
  EXPECT_LE(colour_distance(pixel_at(image, qx, 3 * qy), bl), tolerance);
  EXPECT_LE(colour_distance(pixel_at(image, 3 * qx, 3 * qy), br), tolerance);
}

// JPEG and PNG are encoded in memory, while the TIFF goes through a temporary file and is read
// back as bytes. JPEG is lossy and gets some tolerance; the other two have to match exactly.
TEST(ImageDecoderTest, DecodesEveryFormatAtFullSize) {
  testing::TempDir dir;
  const Image source = testing::quadrant_image(64, 48, kRed, kGreen, kBlue, kWhite);
  testing::write_tiff(dir / "a.tif", source, 5, true);
  std::string tiff = testing::read_file(dir / "a.tif");
  struct Case {
    const char* name;
    std::string bytes;
    int tolerance;
  } cases[] = {
      {"jpeg", encode_jpeg(source, 90), 12},
      {"png", encode_png(source), 0},
      {"tiff", tiff, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Image decoded = decode_image(c.bytes);
    ASSERT_EQ(decoded.size(), (Size{64, 48}));
    expect_quadrants(decoded, kRed, kGreen, kBlue, kWhite, c.tolerance);
  }
}

// One source covers both directions: in a box of 480 the ratio is 0.32 and the image shrinks to
// 480 x 320, in a box of 1800 it is 1.2 and the image grows to 1800 x 1200. The tolerance of 12 is
// there for the JPEG, and the PNG shares it.
TEST(ImageDecoderTest, FittedDecodeGivesTheExactFitSize) {
  const Image source = testing::quadrant_image(1500, 1000, kRed, kGreen, kBlue, kWhite);
  std::string jpeg = encode_jpeg(source, 90);
  std::string png = encode_png(source);
  for (const std::string* bytes : {&jpeg, &png}) {
    Image thumb = decode_fitted(*bytes, {480, 480});
    ASSERT_EQ(thumb.size(), (Size{480, 320}));
    expect_quadrants(thumb, kRed, kGreen, kBlue, kWhite, 12);
    Image big = decode_fitted(*bytes, {1800, 1800});
    ASSERT_EQ(big.size(), (Size{1800, 1200}));
  }
}

TEST(ImageDecoderTest, ScaledJpegDecodeStillAveragesStripes) {
  // The DCT-scaled path must not alias one-pixel stripes into black or white.
  std::string jpeg = encode_jpeg(testing::striped_image(1920, 1280), 95);
  Image thumb = decode_fitted(jpeg, {480, 480});
  ASSERT_EQ(thumb.size(), (Size{480, 320}));
  // Steps of 7 test a sample of the pixels, and since 7 shares no factor with 8 they fall on
  // changing positions inside the 8 x 8 blocks of a JPEG.
  for (uint32_t y = 0; y < thumb.height; y += 7) {
    for (uint32_t x = 0; x < thumb.width; x += 7) {
      ASSERT_LE(colour_distance(pixel_at(thumb, x, y), {128, 128, 128}), 6) << x << "," << y;
    }
  }
}

// The inputs fail at different stages. The plain text has no known signature and is refused by the
// format check, while the others keep a valid signature and have to be refused by the decoder they
// are sent to. The 20 bytes of JPEG are too few to hold any picture data.
TEST(ImageDecoderTest, RefusesWhatItCannotDecode) {
  using namespace std::string_literals;
  std::string jpeg = encode_jpeg(testing::solid_image(16, 16, kRed), 75);
  std::string truncated = jpeg.substr(0, 20);
  EXPECT_THROW(decode_image("not an image"), DecodeError);
  EXPECT_THROW(decode_image(truncated), DecodeError);
  EXPECT_THROW(decode_image("\x89PNG\r\n\x1A\n garbage"s), DecodeError);
  EXPECT_THROW(decode_image("II*\0garbage"s), DecodeError);
}

TEST(ImageDecoderTest, RefusesImagesAboveTheCapBeforeDecoding) {
  std::string jpeg = encode_jpeg(testing::solid_image(16, 16, kRed), 75);
  // Rewrite the frame header to claim 20000 x 20000 pixels.
  size_t sof = jpeg.find("\xFF\xC0");
  // Without the marker the writes below would land at meaningless positions, so the test stops
  // here.
  ASSERT_NE(sof, std::string::npos);
  // After the two marker bytes come a two-byte length and one byte of precision, then height and
  // width as big-endian pairs at offsets 5 and 7. 20000 is 0x4E20, so the high byte is 0x4E and
  // the low byte 0x20.
  jpeg[sof + 5] = jpeg[sof + 7] = static_cast<char>(20000 >> 8);
  jpeg[sof + 6] = jpeg[sof + 8] = static_cast<char>(20000 & 0xFF);
  try {
    decode_fitted(jpeg, {480, 480});
    // Reached only when nothing was thrown. The image claims 400 million pixels, twice the cap.
    FAIL() << "decoded";
  } catch (const DecodeError& e) {
    // The exact text shows that the size check refused the image, and not a decoder that stumbled
    // over the missing data.
    EXPECT_STREQ(e.what(), "the image is too large to decode (20000 x 20000 pixels)");
  }
}

// Each source is decoded twice, at its own size and fitted into a larger box. In 480 x 480 the 64
// x 48 picture has ratio 7.5 and becomes 480 x 360, so the colours are also checked after passing
// through the averager.
TEST(ImageDecoderTest, CmykJpegsAndTiffsComeOutInTheirColours) {
  testing::TempDir dir;
  const Image source = testing::quadrant_image(64, 48, kRed, kGreen, kBlue, kWhite);
  struct Case {
    const char* name;
    std::string bytes;
    int tolerance;
  } cases[] = {
      {"jpeg, Adobe's inverted inks", testing::cmyk_jpeg(source, true), 16},
      {"jpeg, plain inks", testing::cmyk_jpeg(source, false), 16},
      {"tiff, 8 bits side by side", "", 0},
      {"tiff, 16 bits side by side", "", 0},
      {"tiff, 16 bits in planes", "", 0},
      {"tiff, 8 bits in planes", "", 0},
  };
  // The order must match the last four entries of cases, which get their bytes by position: entry
  // i here fills cases[2 + i]. Reordering one table without the other would put the wrong name on
  // a failure.
  const struct {
    int bits;
    bool planar;
  } tiffs[] = {{8, false}, {16, false}, {16, true}, {8, true}};
  for (int i = 0; i < 4; ++i) {
    fs::path path = dir / ("c" + std::to_string(i) + ".tif");
    testing::write_cmyk_tiff(path, source, tiffs[i].bits, tiffs[i].planar);
    cases[2 + i].bytes = testing::read_file(path);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Image decoded = decode_image(c.bytes);
    ASSERT_EQ(decoded.size(), (Size{64, 48}));
    expect_quadrants(decoded, kRed, kGreen, kBlue, kWhite, c.tolerance);
    Image fitted = decode_fitted(c.bytes, {480, 480});
    ASSERT_EQ(fitted.size(), (Size{480, 360}));
    expect_quadrants(fitted, kRed, kGreen, kBlue, kWhite, c.tolerance);
  }
}

// The mode numbers are Photoshop's colour modes: 1 is greyscale, 3 RGB and 4 CMYK. The cases mix
// them with both sample depths and with raw and PackBits data. In the grey document red and white
// both come out as white, green and blue as black.
TEST(ImageDecoderTest, PhotoshopMergedImages) {
  const Image source = testing::quadrant_image(40, 30, kRed, kGreen, kBlue, kWhite);
  const Rgb grey_red{255, 255, 255}, grey_green{0, 0, 0};  // the grey document keeps the red channel
  struct Case {
    int mode, depth;
    bool packbits;
    Rgb tl, tr, bl, br;
  } cases[] = {
      {3, 8, false, kRed, kGreen, kBlue, kWhite},   {3, 8, true, kRed, kGreen, kBlue, kWhite},
      {3, 16, true, kRed, kGreen, kBlue, kWhite},   {4, 8, true, kRed, kGreen, kBlue, kWhite},
      {4, 16, false, kRed, kGreen, kBlue, kWhite},  {1, 8, true, grey_red, grey_green, grey_green, kWhite},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + ", " + std::to_string(c.depth) + " bits" +
                 (c.packbits ? ", PackBits" : ", raw"));
    std::string psd = testing::photoshop_document(source, c.mode, c.depth, c.packbits);
    Image decoded = decode_image(psd);
    ASSERT_EQ(decoded.size(), (Size{40, 30}));
    expect_quadrants(decoded, c.tl, c.tr, c.bl, c.br, 1);
    EXPECT_THROW(decode_image(psd.substr(0, psd.size() / 2)), DecodeError);  // cut short
  }
  // The sample document: 8 x 8, RGB, PackBits, no embedded preview.
  EXPECT_EQ(decode_image(testing::read_file(testing::fixtures_dir() / "Photoshop.psd")).size(), (Size{8, 8}));
  std::string lab = testing::photoshop_document(source, 3, 8, false);
  // The colour mode is a big-endian pair at bytes 24 and 25 of the header, so changing the second
  // byte turns mode 3 into 9. The signature is untouched, so the bytes still reach the Photoshop
  // decoder, which has to refuse the mode.
  lab[25] = 9;  // Lab colour
  EXPECT_THROW(decode_image(lab), DecodeError);
}

// Follows two files with the same sideways pixels, one turned by its EXIF orientation alone and
// one that also has a rotation property. Both must be shown as the same upright 480 x 320 picture
// when orientation 6 is applied after decoding.
TEST(ImageDecoderTest, HeicPicturesAndTheirOrientation) {
  testing::TempDir dir;
  const Image upright = testing::quadrant_image(96, 64, kRed, kGreen, kBlue, kWhite);
  // Orientation 8 is the quarter turn that 6 undoes, so the 96 x 64 picture is stored as 64 x 96.
  const Image sideways = apply_orientation(upright, 8);  // what orientation 6 turns upright
  // As a user's tools make it: stored sideways, the EXIF orientation alone says to turn it.
  std::string plain = testing::read_file(testing::heif_enc_file(dir / "plain.heic", sideways, 6));
  EXPECT_EQ(sniff_image_format(plain), ImageFormat::kHeif);
  EXPECT_FALSE(heif_primary_image_is_turned(plain));
  Image decoded = decode_image(plain);
  EXPECT_FALSE(decoded.turned_by_file);
  ASSERT_EQ(decoded.size(), (Size{64, 96}));
  // The decoder leaves this file unturned, so the corners are those of the sideways picture, the
  // same as in the row for value 8 of the orientation test.
  expect_quadrants(decoded, kGreen, kWhite, kRed, kBlue, 24);
  // The sideways 64 x 96 picture fits as 320 x 480, and the turn then swaps the sides to 480 x
  // 320.
  Image shown = apply_orientation(decode_fitted(plain, {480, 480}), 6);
  ASSERT_EQ(shown.size(), (Size{480, 320}));
  expect_quadrants(shown, kRed, kGreen, kBlue, kWhite, 24);

  // As phones make it: stored sideways with a rotation property that the EXIF orientation
  // repeats. Shown upright once, never turned a second time.
  std::string phone = testing::read_file(testing::turned_heic_file(dir / "phone.heic", sideways, 6));
  EXPECT_TRUE(heif_primary_image_is_turned(phone));
  // The same orientation is passed again, but turned_by_file makes it a no-op. A second turn would
  // give 320 x 480 and fail the size check below.
  Image phone_shown = apply_orientation(decode_fitted(phone, {480, 480}), 6);
  EXPECT_TRUE(phone_shown.turned_by_file);
  ASSERT_EQ(phone_shown.size(), (Size{480, 320}));
  expect_quadrants(phone_shown, kRed, kGreen, kBlue, kWhite, 24);

  // The Exif block that the preview plug-in reads its orientation from.
  std::string exif = heif_exif(plain);
  // A TIFF header is 8 bytes long: byte order, magic number and the offset of the first directory.
  ASSERT_GE(exif.size(), 8u);
  EXPECT_TRUE(exif.rfind("MM\0*", 0) == 0 || exif.rfind("II*\0", 0) == 0) << exif.substr(0, 4);
  // Unreadable input gives an empty string and no exception, unlike decode_heif.
  EXPECT_EQ(heif_exif("not a picture"), "");
}

TEST(ImageDecoderTest, HeicAboveTheCapIsRefusedBeforeDecoding) {
  testing::TempDir dir;
  std::string heic = testing::read_file(testing::heif_enc_file(dir / "a.heic", testing::solid_image(64, 64, kRed), 0));
  // Rewrite the stored size to claim 20000 x 20000 pixels.
  size_t ispe = heic.find("ispe");
  ASSERT_NE(ispe, std::string::npos);
  // find points at the box type. Four bytes of type and four of version and flags come before the
  // width at offset 8 and the height at offset 12.
  for (size_t at : {ispe + 8, ispe + 12}) {
    // Each side is a 32-bit big-endian number, so 20000 is written as 00 00 4E 20.
    heic[at] = 0, heic[at + 1] = 0, heic[at + 2] = static_cast<char>(20000 >> 8), heic[at + 3] = static_cast<char>(20000 & 0xFF);
  }
  try {
    decode_fitted(heic, {480, 480});
    FAIL() << "decoded";
  } catch (const DecodeError& e) {
    EXPECT_STREQ(e.what(), "the image is too large to decode (20000 x 20000 pixels)");
  }
  EXPECT_THROW(decode_image(heic.substr(0, heic.size() / 2)), DecodeError);
}

// The picture's content isn't compared; the test asks that the sample decodes without an exception
// and has pixels.
TEST(ImageDecoderTest, ReadsTheSampleTiff) {
  std::string bytes = testing::read_file(testing::fixtures_dir() / "ExifTool.tif");
  Image image = decode_image(bytes);
  EXPECT_GT(image.width, 0u);
  EXPECT_GT(image.height, 0u);
}

}  // namespace
}  // namespace phorvex
