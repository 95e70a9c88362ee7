/*
 * Pins down how build_exif_data turns a parsed record into fields, and checks normalize_look_name
 * and brand_for directly. Many tests hand from_exif a fragment of JSON members, which it wraps in
 * a record and sends through parse_exif_json, so the parser's number and text rules take part in
 * the results. Tests that need other groups, or a record that isn't an object, write their own
 * JSON. The table tests loop over pairs of input and expected value. The tests share no mutable
 * state, so their order doesn't matter.
 */
#include "app/src/exiftool/exif_data.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/src/makernotes/brand.h"

namespace phorvex {
namespace {

// Builds from the members of one group (with the file group's FileType when given).
ExifData from_exif(const std::string& members, const std::string& file_type = "JPEG") {
  // The members are spliced in without outer braces and neither argument is escaped, so callers
  // must pass text that is valid JSON inside an object. With "ISO":400 the record becomes
  // {"SourceFile":"x","File":{"FileType":"JPEG"},"EXIF":{"ISO":400}}.
  return build_exif_data(parse_exif_json("{\"SourceFile\":\"x\",\"File\":{\"FileType\":\"" + file_type +
                                         "\"},\"EXIF\":{" + members + "}}"));
}

using Size = std::pair<std::optional<int64_t>, std::optional<int64_t>>;
Size size_of(const ExifData& d) { return {d.width, d.height}; }
Size wh(int64_t w, int64_t h) { return {w, h}; }
// Both halves are empty because one unusable side drops the whole size: width 0 with height 1080
// must not leave a lone height behind.
const Size kNoSize{std::nullopt, std::nullopt};

// A present tag decides the field even when its value is unusable: FNumber "undef" or 0 gives no
// aperture although Aperture 2.8 stands beside it. Zero is refused for ISO but is a real value for
// Rating.
TEST(ExifDataTest, NumberFields) {
  EXPECT_EQ(from_exif(R"("FNumber":"undef","Aperture":2.8)").aperture, std::nullopt);
  EXPECT_EQ(from_exif(R"("Aperture":2.8)").aperture, 2.8);
  EXPECT_EQ(from_exif(R"("FNumber":0,"Aperture":2.8)").aperture, std::nullopt);
  EXPECT_EQ(from_exif(R"("ExposureTime":0.004)").shutter_speed, 0.004);
  EXPECT_EQ(from_exif(R"("ShutterSpeedValue":0.5)").shutter_speed, 0.5);
  // Written with a fraction, 100.0 reaches the builder without an integer value, so it gives no
  // ISO although it is numerically whole.
  EXPECT_EQ(from_exif(R"("ISO":100.0)").iso, std::nullopt);
  EXPECT_EQ(from_exif(R"("ISO":0)").iso, std::nullopt);
  EXPECT_EQ(from_exif(R"("ISO":400)").iso, 400);
  // This is the largest unsigned 64-bit number. It doesn't fit int64_t, so the parser keeps it as
  // a double and its text, without an integer.
  EXPECT_EQ(from_exif(R"("ISO":18446744073709551615)").iso, std::nullopt);
  EXPECT_EQ(from_exif(R"("Rating":-1)").rating, -1);
  EXPECT_EQ(from_exif(R"("Rating":0)").rating, 0);
  // The parser turns 1e400 into the text "1e400" before reading, so the field finds a text here
  // and not an infinite number.
  EXPECT_EQ(from_exif(R"("FocalLength":1e400)").focal_length, std::nullopt);
  EXPECT_EQ(from_exif(R"("GPSLatitude":-91.5)").gps_lat, -91.5);
  EXPECT_EQ(from_exif(R"("GPSLatitude":"inf")").gps_lat, std::nullopt);
  EXPECT_EQ(from_exif(R"("Orientation":-3)").orientation, -3);
}

// A computed ISO that is not a whole number gives way to the speed the camera recorded in EXIF.
TEST(ExifDataTest, IsoFallsBackToTheRecordedSpeed) {
  // Takes whole groups instead of EXIF members, because the rule under test weighs Composite
  // against EXIF. Only a Composite number with a fraction gives way: 109.05 yields the EXIF 100,
  // while the text "Auto" yields nothing although EXIF holds 100.
  auto iso_of = [](const std::string& groups) { return build_exif_data(parse_exif_json("{" + groups + "}")).iso; };
  EXPECT_EQ(iso_of(R"("Composite":{"ISO":109.05},"EXIF":{"ISO":100},"MakerNotes":{"AutoISO":108.34})"), 100);
  EXPECT_EQ(iso_of(R"("Composite":{"ISO":200},"EXIF":{"ISO":100})"), 200);
  EXPECT_EQ(iso_of(R"("Composite":{"ISO":109.05})"), std::nullopt);
  EXPECT_EQ(iso_of(R"("Composite":{"ISO":109.05},"EXIF":{"ISO":0})"), std::nullopt);
  EXPECT_EQ(iso_of(R"("Composite":{"ISO":"Auto"},"EXIF":{"ISO":100})"), std::nullopt);
}

// What a camera writes when the user wrote nothing is no caption; the user's own text is.
TEST(ExifDataTest, CameraBoilerplateIsNoCaption) {
  struct Case {
    const char* description;
    std::optional<std::string> caption;
  };
  // Boilerplate is matched as a whole text, with trailing blanks and letter case ignored in these
  // rows: "Sony DSC  " is dropped, "SONY DSC at the lake" stays. Blanks alone give no caption, but
  // an empty text is kept as an empty caption and must not be folded into none.
  const Case cases[] = {
      {"OLYMPUS DIGITAL CAMERA         ", std::nullopt},
      {"KONICA MINOLTA DIGITAL CAMERA", std::nullopt},
      {"SONY DSC", std::nullopt},
      {"Sony DSC  ", std::nullopt},
      {"                               ", std::nullopt},
      {"SONY DSC at the lake", "SONY DSC at the lake"},
      {"Olympus, digital camera", "Olympus, digital camera"},
      {"", ""},  // a sidecar's clear
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    // Both tags carry the same text, so dropping the boilerplate from one must not let it return
    // through the other.
    nlohmann::json members = {{"ImageDescription", c.description}, {"Description", c.description}};
    // dump() escapes the text and writes a complete object; cutting its first and last character
    // leaves the bare members that from_exif expects.
    EXPECT_EQ(from_exif(members.dump().substr(1, members.dump().size() - 2)).caption, c.caption);
  }
}

// The content digest follows what the file holds, not where it is, when or with which rights.
TEST(ExifDataTest, ContentDigestLeavesOutTheFileSystemsFacts) {
  auto digest = [](const std::string& name, const std::string& exif) {
    // The name feeds SourceFile, FileName, Directory and FileModifyDate, and its length feeds
    // FilePermissions. So "a.jpg" and "bb.jpg" differ in all five (permissions 5 and 6) while
    // FileType and the EXIF group stay equal.
    return build_exif_data(parse_exif_json(R"({"SourceFile":")" + name + R"(","File":{"FileName":")" + name +
                                           R"(","Directory":")" + name + R"(","FilePermissions":)" +
                                           std::to_string(name.size()) + R"(,"FileModifyDate":")" + name +
                                           R"(","FileType":"JPEG"},"EXIF":{"Title":")" + exif + R"("}})"))
        .content_digest;
  };
  EXPECT_EQ(digest("a.jpg", "T"), digest("bb.jpg", "T"));
  EXPECT_NE(digest("a.jpg", "T"), digest("a.jpg", "U"));
  EXPECT_EQ(digest("a.jpg", "T").size(), 16u);
}

TEST(ExifDataTest, TextFieldsKeepTheirOriginalText) {
  ExifData d = from_exif(R"("Title":1984,"ObjectName":"Cover","Artist":"","Copyright":1.50,"Label":true,
                             "Description":"Beach","Make":"Canon","Model":"EOS 5","LensModel":65535,"LensID":"EF 50mm")");
  EXPECT_EQ(d.title, "1984");
  EXPECT_EQ(d.artist, "");
  EXPECT_EQ(d.copyright, "1.50");
  EXPECT_EQ(d.color_label, "true");
  EXPECT_EQ(d.caption, "Beach");
  EXPECT_EQ(d.lens, std::nullopt);  // a raw lens code under the first present key
  EXPECT_EQ(from_exif(R"("LensID":"EF 50mm")").lens, "EF 50mm");
}

// A SerialNumber of blanks gives false even with a filled LensSerialNumber beside it. A serial
// number of digits, which arrives as a JSON number, counts as much as a text.
TEST(ExifDataTest, SerialNumbers) {
  EXPECT_FALSE(from_exif(R"("SerialNumber":"   ","LensSerialNumber":"123")").has_serial_numbers);
  EXPECT_TRUE(from_exif(R"("SerialNumber":560018150,"LensSerialNumber":"x")").has_serial_numbers);
  EXPECT_TRUE(from_exif(R"("InternalSerialNumber":"A1")").has_serial_numbers);
  EXPECT_FALSE(from_exif(R"("Make":"Canon")").has_serial_numbers);
}

TEST(ExifDataTest, DateTaken) {
  struct Case {
    const char* members;
    std::optional<std::string> want;
  };
  // A full date and time gets colons in its date and loses its zone offset without any shift of
  // the hour. Texts of another shape come back unchanged, among them two where a two-byte
  // character upsets byte positions: the first is 19 bytes but 18 characters long, and in the
  // second a cut after 19 bytes would split the last character. The expected literal is written in
  // two pieces because a hex escape would otherwise swallow the digits after it.
  const Case cases[] = {
      {R"("DateTimeOriginal":"2021-07-04T12:30:00+02:00")", "2021:07:04 12:30:00"},
      {R"("DateTimeOriginal":"2021-07-04 12:30")", "2021-07-04 12:30"},
      {R"("DateTimeOriginal":"2021:07:04 12:30:00.123")", "2021:07:04 12:30:00.123"},
      {R"("DateTimeOriginal":"2021-07-04\u00e912:30:0")", "2021-07-04\xc3\xa9" "12:30:0"},
      {R"("DateTimeOriginal":"2021-07-04 12:30:0\u00e9")", "2021-07-04 12:30:0\xc3\xa9"},
      {R"("CreateDate":"2020:01:01 00:00:00","ModifyDate":"x")", "2020:01:01 00:00:00"},
      {R"("ModifyDate":"2019:01:01 00:00:00")", "2019:01:01 00:00:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(from_exif(c.members).date_taken, c.want) << c.members;
}

TEST(ExifDataTest, Dimensions) {
  struct Case {
    const char* members;
    const char* file_type;
    Size want;
  };
  // Orientations 6 and 8 swap the sides; 9 and -6 lie outside the defined values and leave them
  // alone. For a raw file the Exif size is used when it is near ImageSize, as 6000x4000 against
  // 6048x4024, but not when it is tiny, as 160x120. A crop size goes before both, and CropArea
  // counts for the Nikon row but not for the Canon one; its last two numbers are the width and
  // height. The file type "nef" in lower case must work like "NEF".
  const Case cases[] = {
      {R"("Orientation":6,"ImageSize":"6000 4000")", "JPEG", wh(4000, 6000)},
      {R"("Orientation":9,"ImageSize":"6000 4000")", "JPEG", wh(6000, 4000)},
      {R"("Orientation":-6,"ImageSize":"6000 4000")", "JPEG", wh(6000, 4000)},
      {R"("ExifImageWidth":1920,"ExifImageHeight":1080)", "JPEG", wh(1920, 1080)},
      {R"("ImageWidth":0,"ImageHeight":1080)", "JPEG", kNoSize},
      {R"("ImageWidth":800,"ImageHeight":600,"ExifImageWidth":1920,"ExifImageHeight":1080)", "JPEG",
       wh(800, 600)},
      {R"("DefaultCropSize":"6016 4016","ImageSize":"6048 4024","ExifImageWidth":160,"ExifImageHeight":120)",
       "nef", wh(6016, 4016)},
      {R"("ImageSize":"6048 4024","ExifImageWidth":160,"ExifImageHeight":120)", "nef", wh(6048, 4024)},
      {R"("ImageSize":"6048 4024","ExifImageWidth":6000,"ExifImageHeight":4000)", "NEF", wh(6000, 4000)},
      {R"("Make":"NIKON CORPORATION","CropArea":"0 0 5568 3712","ImageSize":"6048 4024")", "NEF",
       wh(5568, 3712)},
      {R"("Make":"Canon","CropArea":"0 0 5568 3712","ImageSize":"6048 4024")", "CR2", wh(6048, 4024)},
      {R"("Make":"OLYMPUS","CropWidth":4000,"CropHeight":3000,"ImageSize":"4032 3024")", "ORF",
       wh(4000, 3000)},
      {R"("RawImageCroppedSize":"4256 1424","ImageSize":"4256 1440")", "RAF", wh(4256, 1424)},
      {R"("CroppedImageWidth":6000,"CroppedImageHeight":4000,"ImageSize":"6024 4020")", "CR3",
       wh(6000, 4000)},
      {R"("ExifImageWidth":3000,"ExifImageHeight":2000)", "DNG", wh(3000, 2000)},
      {R"("ImageWidth":3000,"ImageHeight":2000)", "DNG", wh(3000, 2000)},
      // Areas beyond 64 bits compare without overflow.
      {R"("ImageSize":"9e18 9e18","ExifImageWidth":9000000000000000000,"ExifImageHeight":9000000000000000000)",
       "DNG", wh(9000000000000000000, 9000000000000000000)},
      {R"("Orientation":8,"ImageSize":"6000 4000")", "ARW", wh(4000, 6000)},
  };
  for (const Case& c : cases) EXPECT_EQ(size_of(from_exif(c.members, c.file_type)), c.want) << c.members;
}

// Which tag holds the count depends on the brand found in Make: Fujifilm reads ImageCount, so 7
// wins over 12. Without a Make, or with Panasonic here, ShutterCount is ignored, and a count of 0
// is no count.
TEST(ExifDataTest, ShutterCountByBrand) {
  EXPECT_EQ(from_exif(R"("Make":"Canon","ShutterCount":12)").shutter_count, 12);
  EXPECT_EQ(from_exif(R"("Make":"PENTAX","ShutterCount":12)").shutter_count, 12);
  EXPECT_EQ(from_exif(R"("Make":"FUJIFILM","ShutterCount":12,"ImageCount":7)").shutter_count, 7);
  EXPECT_EQ(from_exif(R"("Make":"Panasonic","ShutterCount":12)").shutter_count, std::nullopt);
  EXPECT_EQ(from_exif(R"("ShutterCount":12)").shutter_count, std::nullopt);
  EXPECT_EQ(from_exif(R"("Make":"Nikon","ShutterCount":0)").shutter_count, std::nullopt);
}

TEST(ExifDataTest, NonObjectRecordStillHasRawJson) {
  ExifData d = build_exif_data(parse_exif_json("[1, 2.50]"));
  // Comparing whole structs also proves that the other fields, content_digest included, keep their
  // defaults.
  EXPECT_EQ(d, ExifData{.raw_exif_json = "[1,2.5]"});
  ExifData e = build_exif_data(parse_exif_json(R"({"b":{"Z":1,"A":"\u00e9"},"SourceFile":"x"})"));
  // Members are sorted by byte, so "SourceFile" comes before "b" since capitals precede small
  // letters, and the escaped character is written as plain UTF-8.
  EXPECT_EQ(e.raw_exif_json, "{\"SourceFile\":\"x\",\"b\":{\"A\":\"\xc3\xa9\",\"Z\":1}}");
}

TEST(ExifDataTest, LookName) {
  // The raw string needs the delimiter j because the look name ends in a parenthesis followed by a
  // quote, which would end a plain raw string early.
  EXPECT_EQ(build_exif_data(parse_exif_json(R"j({"Composite":{"PhorvexCameraLook":"F2/Fujichrome (Velvia)"}})j"))
                .look_name,
            "Velvia");
  struct Case {
    const char* text;
    std::optional<std::string> want;
  };
  // The text in parentheses replaces the name in "F0/Standard (Provia)", but empty or reversed
  // parentheses, or a name without the slash prefix as in "Fine (x)", leave the text as it is. A
  // text with nothing before its semicolon gives none.
  const Case cases[] = {
      {"  Classic Chrome \t", "Classic Chrome"},
      {"F0/Standard (Provia)", "Provia"},
      {"F0/Standard ()", "F0/Standard ()"},
      {"Standard; Sharpness +1", "Standard"},
      {"; x", std::nullopt},
      {"   ", std::nullopt},
      {"Fine (x)", "Fine (x)"},
      {"F/a )(", "F/a )("},
  };
  for (const Case& c : cases) EXPECT_EQ(normalize_look_name(c.text), c.want) << c.text;
}

TEST(BrandTest, MakerTexts) {
  struct Case {
    std::optional<std::string> make;
    std::optional<std::string> want;
  };
  // A maker text may hold more than the brand or use another name for it, as "OM Digital
  // Solutions" does for Olympus. Unlisted, empty and missing makers all give none.
  const Case cases[] = {
      {"OM Digital Solutions", "Olympus"}, {"FUJIFILM", "Fujifilm"},  {"PENTAX", "Ricoh/Pentax"},
      {"RICOH IMAGING", "Ricoh/Pentax"},   {"Apple", std::nullopt},   {"Canon Nikon", "Canon"},
      {"NIKON CORPORATION", "Nikon"},      {"SONY", "Sony"},          {"Leica Camera AG", "Leica"},
      {"SIGMA", "Sigma"},                  {"Panasonic", "Panasonic"}, {std::nullopt, std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(brand_for(c.make), c.want) << c.make.value_or("(none)");
}

}  // namespace
}  // namespace phorvex
