#include "app/src/editing/strip_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "app/src/exiftool/exiftool_command.h"
#include "tests/test_support.h"

namespace phorvex {
namespace {

// One record as ExifTool reads a copy back (-j -a -G0:1:3 -ee), with a tag of every kind and a
// second picture of an MPF file.
const nlohmann::ordered_json kRecord = nlohmann::ordered_json::parse(R"({
  "SourceFile": "copy.jpg",
  "File:System:Main:FileName": "copy.jpg",
  "File:Main:Comment": "shot by Jo",
  "EXIF:IFD0:Main:Make": "Canon",
  "EXIF:IFD0:Main:ImageWidth": 640,
  "EXIF:IFD0:Main:Artist": "Jo",
  "EXIF:IFD0:Main:Copyright": "",
  "EXIF:IFD0:Main:XPKeywords": "harbour",
  "EXIF:ExifIFD:Main:BodySerialNumber": "123",
  "EXIF:GPS:Main:GPSVersionID": "2.3.0.0",
  "XMP:XMP-exif:Main:GPSLatitude": 47.5,
  "XMP:XMP-iptcExt:Main:LocationShownGPSLatitude": 47.5,
  "XMP:XMP-photoshop:Main:City": "Basel",
  "XMP:XMP-dc:Main:Subject": ["harbour"],
  "XMP:XMP-dc:Main:Rights": "(c) Jo",
  "XMP:XMP-dc:Main:Creator": [" "],
  "XMP:XMP-dc:Main:Title": "Harbour",
  "IPTC:Main:Keywords": "harbour",
  "IPTC:Main:CopyrightNotice": "(c) Jo",
  "ICC_Profile:ICC-header:Main:ProfileDateTime": "1998:02:09 06:49:00",
  "MakerNotes:Canon:Main:SerialNumber": 500292,
  "MakerNotes:Canon:Main:OwnerName": "Jo",
  "MakerNotes:Pentax:Main:LastKeywordXMP": "harbour",
  "EXIF:GPS:Doc2:GPSLatitude": 47.5,
  "Composite:Main:GPSPosition": "47.5 8.5",
  "XMP:XMP-drone-dji:Main:RelativeAltitude": "+21.30",
  "JUMBF:JSON:Doc1-1-1-1:Exif_GPSLatitude": "39,21.102N",
  "JUMBF:JSON:Doc1-1-1-1:Dc_title": "Harbour",
  "JUMBF:JSON:Doc1-1-1-2:Iptc4xmpExt_LocationCreatedCity": "Basel",
  "XMP:XMP-plus:Main:CopyrightOwnerName": "Agency",
  "XMP:XMP-microsoft:Main:LastKeywordXMP": "harbour",
  "IPTC:Main:Writer-Editor": "Jo"
})");

std::vector<std::string> names(const std::vector<LeftoverTag>& tags) {
  std::vector<std::string> all;
  for (const LeftoverTag& t : tags) all.push_back(t.document + ":" + t.family0 + ":" + t.family1 + ":" + t.name);
  return all;
}

TEST(StripCheckTest, EachGroupFindsItsOwnTagsInEveryFamilyAndPicture) {
  struct Case {
    StripOptionsInput strip;
    std::vector<std::string> left;
  };
  const Case cases[] = {
      {{true, false, false, false, false},
       {"Main:EXIF:GPS:GPSVersionID", "Main:XMP:XMP-exif:GPSLatitude", "Main:XMP:XMP-iptcExt:LocationShownGPSLatitude",
        "Main:XMP:XMP-photoshop:City", "Doc2:EXIF:GPS:GPSLatitude", "Main:XMP:XMP-drone-dji:RelativeAltitude",
        "Doc1-1-1-1:JUMBF:JSON:Exif_GPSLatitude", "Doc1-1-1-2:JUMBF:JSON:Iptc4xmpExt_LocationCreatedCity"}},
      // The camera owner's name goes with the serial numbers; a copyright owner's does not.
      {{false, true, false, false, false},
       {"Main:EXIF:ExifIFD:BodySerialNumber", "Main:MakerNotes:Canon:SerialNumber",
        "Main:MakerNotes:Canon:OwnerName"}},
      {{false, false, true, false, false},
       {"Main:MakerNotes:Canon:SerialNumber", "Main:MakerNotes:Canon:OwnerName",
        "Main:MakerNotes:Pentax:LastKeywordXMP"}},
      // Empty texts and lists of blanks hold nothing; the title is not credit.
      {{false, false, false, true, false},
       {"Main:EXIF:IFD0:Artist", "Main:EXIF:IFD0:XPKeywords", "Main:XMP:XMP-dc:Subject", "Main:XMP:XMP-dc:Rights",
        "Main:IPTC:IPTC:Keywords", "Main:IPTC:IPTC:CopyrightNotice", "Main:MakerNotes:Pentax:LastKeywordXMP",
        "Doc1-1-1-1:JUMBF:JSON:Exif_GPSLatitude", "Doc1-1-1-1:JUMBF:JSON:Dc_title",
        "Doc1-1-1-2:JUMBF:JSON:Iptc4xmpExt_LocationCreatedCity", "Main:XMP:XMP-plus:CopyrightOwnerName",
        "Main:XMP:XMP-microsoft:LastKeywordXMP", "Main:IPTC:IPTC:Writer-Editor"}},
      // Everything but the image's layout and the colour profile.
      {{false, false, false, false, true},
       {"Main:File:File:Comment", "Main:EXIF:IFD0:Make", "Main:EXIF:IFD0:Artist", "Main:EXIF:IFD0:XPKeywords",
        "Main:EXIF:ExifIFD:BodySerialNumber", "Main:EXIF:GPS:GPSVersionID", "Main:XMP:XMP-exif:GPSLatitude",
        "Main:XMP:XMP-iptcExt:LocationShownGPSLatitude", "Main:XMP:XMP-photoshop:City", "Main:XMP:XMP-dc:Subject",
        "Main:XMP:XMP-dc:Rights", "Main:XMP:XMP-dc:Title", "Main:IPTC:IPTC:Keywords",
        "Main:IPTC:IPTC:CopyrightNotice", "Main:MakerNotes:Canon:SerialNumber", "Main:MakerNotes:Canon:OwnerName",
        "Main:MakerNotes:Pentax:LastKeywordXMP", "Doc2:EXIF:GPS:GPSLatitude", "Main:XMP:XMP-drone-dji:RelativeAltitude",
        "Doc1-1-1-1:JUMBF:JSON:Exif_GPSLatitude", "Doc1-1-1-1:JUMBF:JSON:Dc_title",
        "Doc1-1-1-2:JUMBF:JSON:Iptc4xmpExt_LocationCreatedCity", "Main:XMP:XMP-plus:CopyrightOwnerName",
        "Main:XMP:XMP-microsoft:LastKeywordXMP", "Main:IPTC:IPTC:Writer-Editor"}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(names(leftover_tags(kRecord, c.strip)), c.left);
  }
}

TEST(StripCheckTest, TheMessageNamesWhatStaysAndWhy) {
  StripOptionsInput serials;
  serials.serial_numbers = true;
  EXPECT_EQ(leftover_message(leftover_tags(kRecord, serials), serials),
            "still in the copy: serial numbers (ExifIFD:BodySerialNumber, Canon:SerialNumber), the camera owner's "
            "name (Canon:OwnerName); ExifTool cannot remove single maker-note tags, nor the base EXIF of this kind "
            "of file");
  StripOptionsInput gps;
  gps.gps = true;
  EXPECT_EQ(leftover_message(leftover_tags(kRecord, gps), gps),
            "still in the copy: GPS data (GPS:GPSVersionID, XMP-exif:GPSLatitude, "
            "XMP-iptcExt:LocationShownGPSLatitude, Doc2:GPS:GPSLatitude, XMP-drone-dji:RelativeAltitude and 2 more), "
            "place names (XMP-photoshop:City); ExifTool cannot remove the base EXIF, some other tags or the embedded "
            "pictures of this kind of file");
}

// What the first run left goes in a second: embedded pictures and C2PA blocks whole, single tags
// of a file that is not raw one by one, the camera's make and model once no maker notes stay.
TEST(StripCheckTest, ASecondRunRemovesWhatCanGoAnotherWay) {
  const LeftoverTag main{"EXIF", "GPS", "GPSLatitude"};
  const LeftoverTag page{"EXIF", "IFD0", "PageNumber"};
  const LeftoverTag second{"EXIF", "GPS", "GPSLatitude", "Doc2"};
  const LeftoverTag thumbnail{"EXIF", "IFD1", "ThumbnailImage", kThumbnailDocument};
  const LeftoverTag c2pa{"JUMBF", "JSON", "Exif_GPSLatitude", "Doc1-1-1-1"};
  const LeftoverTag make{"EXIF", "IFD0", "Make"};
  const LeftoverTag maker_note{"MakerNotes", "Canon", "SerialNumber"};
  using Args = std::vector<std::string>;
  struct Case {
    std::vector<LeftoverTag> left;
    bool raw;
    Args args;
  };
  const Case cases[] = {
      {{second}, false, {"-MPF:all=", "-Trailer:all="}},
      {{thumbnail}, true, {"-ThumbnailImage="}},
      {{second, thumbnail}, false, {"-MPF:all=", "-Trailer:all=", "-ThumbnailImage="}},
      {{c2pa}, false, {"-JUMBF:all="}},
      {{make, second}, true, {"-MPF:all=", "-Trailer:all=", "-IFD0:Make=", "-IFD0:Model="}},
      {{second, main, page, main}, false, {"-MPF:all=", "-Trailer:all=", "-GPS:GPSLatitude=", "-IFD0:PageNumber="}},
      // A raw file's base EXIF holds its image; without the make, its maker notes no longer read.
      {{second, page}, true, {}},
      {{make, maker_note}, false, {}},
      {{make, page, maker_note}, false, {"-IFD0:PageNumber="}},
      {{}, false, {}},
  };
  for (const Case& c : cases) {
    Args expected;
    if (!c.args.empty()) expected = {"-overwrite_original", "-m"};
    expected.insert(expected.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(second_run_arguments(c.left, c.raw), expected);
  }
}

TEST(StripCheckTest, AThumbnailCarriesMetadataWhenItHasItsOwnSegments) {
  const std::string soi = "\xFF\xD8";
  const std::string jfif = std::string("\xFF\xE0\x00\x07JFIF\x00", 9);
  const std::string exif = std::string("\xFF\xE1\x00\x08Exif\x00\x00", 10);
  const std::string comment = std::string("\xFF\xFE\x00\x04hi", 6);
  const std::string scan = std::string("\xFF\xDA\x00\x02", 4) + "\xFF\xE1 data that only looks like a marker";
  EXPECT_TRUE(jpeg_carries_metadata(soi + jfif + exif + scan));
  EXPECT_TRUE(jpeg_carries_metadata(soi + comment + scan));
  EXPECT_FALSE(jpeg_carries_metadata(soi + jfif + scan));
  EXPECT_FALSE(jpeg_carries_metadata(""));
  EXPECT_FALSE(jpeg_carries_metadata("not a picture"));
  EXPECT_FALSE(jpeg_carries_metadata(soi + std::string("\xFF\xE0\xFF\xFF", 4)));  // a length past the end
}

// A small EXIF block: IFD0 without entries, then IFD1 pointing at `thumbnail`, which follows it.
std::string exif_block(bool little, const std::string& thumbnail, uint32_t offset_shift = 0, bool with_ifd1 = true) {
  auto u16 = [&](uint32_t v) {
    return little ? std::string{char(v & 0xFF), char(v >> 8)} : std::string{char(v >> 8), char(v & 0xFF)};
  };
  auto u32 = [&](uint32_t v) { return little ? u16(v & 0xFFFF) + u16(v >> 16) : u16(v >> 16) + u16(v & 0xFFFF); };
  // The header, IFD0 without entries pointing on to IFD1 at 14, IFD1 with two LONG entries.
  std::string tiff = std::string(little ? "II" : "MM") + u16(42) + u32(8) + u16(0) + u32(with_ifd1 ? 14 : 0);
  const uint32_t data = 14 + 2 + 2 * 12 + 4;
  tiff += u16(2) + u16(0x0201) + u16(4) + u32(1) + u32(data + offset_shift) + u16(0x0202) + u16(4) + u32(1) +
          u32(static_cast<uint32_t>(thumbnail.size())) + u32(0) + thumbnail;
  const std::string body = std::string("Exif\0\0", 6) + tiff;
  const size_t length = body.size() + 2;
  return std::string("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xFF) + body;
}

TEST(StripCheckTest, AJpegsThumbnailIsWhereItsExifBlockPoints) {
  const std::string soi = "\xFF\xD8";
  const std::string jfif = std::string("\xFF\xE0\x00\x07JFIF\x00", 9);
  const std::string scan = std::string("\xFF\xDA\x00\x02", 4) + "image data";
  const std::string thumbnail = std::string("\xFF\xD8\xFF\xE1\x00\x04hi\xFF\xD9", 10);
  struct Case {
    const char* name;
    std::string file;
    std::optional<std::string> found;
  };
  const Case cases[] = {
      {"little-endian", soi + jfif + exif_block(true, thumbnail) + scan, thumbnail},
      {"big-endian", soi + exif_block(false, thumbnail) + scan, thumbnail},
      {"pointing past the block", soi + exif_block(true, thumbnail, 5) + scan, std::nullopt},
      {"no IFD1", soi + exif_block(false, thumbnail, 0, false) + scan, std::nullopt},
      {"EXIF after the image data", soi + scan + exif_block(true, thumbnail), std::nullopt},
      {"cut short", (soi + exif_block(true, thumbnail)).substr(0, 40), std::nullopt},
      {"not a JPEG", std::string("II*\0 a TIFF", 11), std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<std::string_view> found = exif_thumbnail_of_jpeg(c.file);
    EXPECT_EQ(found ? std::optional<std::string>(*found) : std::nullopt, c.found) << c.name;
  }
  // The same bytes ExifTool hands out, for a thumbnail ExifTool put in a camera's file; one whose
  // length says 0 is left to ExifTool.
  testing::TempDir dir;
  const std::filesystem::path camera = testing::copy_fixture("Nikon.jpg", dir.path());
  const std::filesystem::path small = dir.path() / "small.jpg";
  std::filesystem::copy_file(testing::fixtures_dir() / "ExifTool.jpg", small);
  ProcessOutput extracted = exiftool_command_inner().arg("-b").arg("-ThumbnailImage").arg(small.string()).output();
  ASSERT_FALSE(extracted.stdout_bytes.empty());
  EXPECT_FALSE(exif_thumbnail_of_jpeg(testing::read_file(small)));
  const std::filesystem::path thumbnail_file = dir.path() / "thumbnail.jpg";
  testing::write_file(thumbnail_file, extracted.stdout_bytes);
  ProcessOutput written = exiftool_command_inner()
                              .arg("-overwrite_original")
                              .arg("-ThumbnailImage<=" + thumbnail_file.string())
                              .arg(camera.string())
                              .output();
  ASSERT_TRUE(written.success()) << written.stderr_bytes;
  ProcessOutput out = exiftool_command_inner().arg("-b").arg("-ThumbnailImage").arg(camera.string()).output();
  ASSERT_FALSE(out.stdout_bytes.empty());
  const std::string file = testing::read_file(camera);
  const std::optional<std::string_view> found = exif_thumbnail_of_jpeg(file);
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, out.stdout_bytes);
}

// The original's values of a stripped group are found in the copy wherever they went: tags of
// namespaces no list names, face regions, a C2PA assertion's plain keys, a PNG text chunk, a
// media player's segment. A value in a tag of a group the user keeps stays (a keyword "Basel" is
// not a place), and a number is a position only in a tag whose name says so.
TEST(StripCheckTest, TheOriginalsValuesAreFoundWhereNoListLooks) {
  const nlohmann::ordered_json original = nlohmann::ordered_json::parse(R"({
    "SourceFile": "photo.jpg",
    "File:System:Main:FileName": "photo.jpg",
    "EXIF:GPS:Main:GPSLatitudeRef": "N",
    "EXIF:GPS:Main:GPSLatitude": 47.51234,
    "EXIF:GPS:Main:GPSLongitude": 8.54321,
    "EXIF:GPS:Main:GPSAltitude": 412,
    "IPTC:Main:City": "Basel",
    "IPTC:Main:Keywords": ["harbour", "boats"],
    "XMP:XMP-lr:Main:HierarchicalSubject": ["places|quay"],
    "XMP:XMP-xmpRights:Main:Marked": true,
    "EXIF:IFD0:Main:Artist": "Jo Doe",
    "EXIF:IFD0:Main:Make": "Canon",
    "EXIF:ExifIFD:Main:SerialNumber": "LD001055",
    "EXIF:ExifIFD:Main:LensSerialNumber": "0000000000",
    "EXIF:ExifIFD:Main:FNumber": 8.5
  })");
  const nlohmann::ordered_json copy = nlohmann::ordered_json::parse(R"({
    "SourceFile": "copy.jpg",
    "File:System:Main:FileName": "copy.jpg",
    "XMP:XMP-skyfly:Main:Latitude": 47.51234,
    "XMP:XMP-skyfly:Main:AbsoluteAltitude": "412",
    "JUMBF:JSON:Doc1-1-1-1:Longitude": 8.5432,
    "XMP:XMP-prism:Main:Location": "Basel",
    "APP5:RMETA:Main:Location": "Basel",
    "XMP:XMP-acdsee:Main:Keywords": ["boats"],
    "XMP:XMP-mwg-kw:Main:HierarchicalKeywords2": "quay",
    "XMP:XMP-mwg-rs:Main:RegionName": ["Jo Doe"],
    "PNG:PNG:Main:Author": "Jo Doe",
    "XML:MediaJukebox:Main:People": "Jo Doe",
    "XMP:XMP-dc:Main:Identifier": "LD001055",
    "XMP:XMP-dc:Main:Subject": ["Basel"],
    "EXIF:ExifIFD:Main:FNumber": 8.5,
    "EXIF:IFD0:Main:ImageWidth": 412,
    "EXIF:IFD0:Main:Make": "Canon"
  })");
  StripOptionsInput gps, serials, credit;
  gps.gps = true;
  serials.serial_numbers = true;
  credit.keywords_and_credit = true;
  struct Case {
    StripOptionsInput strip;
    std::vector<std::string> found;
  };
  const Case cases[] = {
      {gps,
       {"Main:XMP:XMP-skyfly:Latitude", "Main:XMP:XMP-skyfly:AbsoluteAltitude", "Doc1-1-1-1:JUMBF:JSON:Longitude",
        "Main:XMP:XMP-prism:Location", "Main:APP5:RMETA:Location"}},
      {serials, {"Main:XMP:XMP-dc:Identifier"}},
      {credit,
       {"Main:XMP:XMP-acdsee:Keywords", "Main:XMP:XMP-mwg-kw:HierarchicalKeywords2", "Main:XMP:XMP-mwg-rs:RegionName",
        "Main:PNG:PNG:Author", "Main:XML:MediaJukebox:People"}},
  };
  for (const Case& c : cases) {
    const StripValues values = strip_values(original, c.strip);
    const std::vector<LeftoverTag> found = tags_holding_values(copy, c.strip, values, {});
    EXPECT_EQ(names(found), c.found);
    for (const LeftoverTag& tag : found) EXPECT_TRUE(tag.by_value);
  }
  // A serial number is looked for in the bytes too; a placeholder of zeros is no serial.
  EXPECT_EQ(strip_values(original, serials).serials, std::vector<std::string>{"LD001055"});
  EXPECT_TRUE(strip_values(original, gps).serials.empty());
  // "everything" looks for every group's values, and keeps the camera's name to look for in
  // the bytes.
  StripOptionsInput everything;
  everything.everything = true;
  const StripValues all = strip_values(original, everything);
  EXPECT_EQ(all.camera, std::vector<std::string>{"Canon"});
  // (The keyword "Basel" too: "everything" keeps no group.)
  EXPECT_EQ(tags_holding_values(copy, everything, all, {}).size(), 12u);
  EXPECT_FALSE(strip_needs_values(StripOptionsInput{false, false, true, false, false}));

  // Found once: a tag the lists already named is not named twice.
  const std::vector<LeftoverTag> listed = {LeftoverTag{"XMP", "XMP-prism", "Location"}};
  EXPECT_EQ(tags_holding_values(copy, gps, strip_values(original, gps), listed).size(), 4u);

  // The message names them in their groups.
  ReadBack back;
  back.left = tags_holding_values(copy, credit, strip_values(original, credit), {});
  back.serials_in_bytes = {"LD001055"};
  EXPECT_EQ(leftover_message(back, credit),
            "still in the copy: keywords and credit (XMP-acdsee:Keywords, XMP-mwg-kw:HierarchicalKeywords2, "
            "XMP-mwg-rs:RegionName, PNG:Author, MediaJukebox:People); ExifTool cannot remove some other tags of this "
            "kind of file; also serial numbers in the file's own data (\"LD001055\")");
}

bool writes_known_namespaces(const std::string& family1, const std::string&) {
  return family1 != "XMP-skyfly" && family1 != "RMETA" && family1 != "MediaJukebox";
}

// A tag found by value goes by its group and name where ExifTool knows it, else with its whole
// namespace or segment; a C2PA block goes whole.
TEST(StripCheckTest, TagsFoundByValueGoByNameOrWithTheirNamespace) {
  auto found = [](const char* family0, const char* family1, const char* name, const char* document = kMainDocument) {
    LeftoverTag tag{family0, family1, name, document};
    tag.by_value = true;
    return tag;
  };
  const std::vector<LeftoverTag> left = {
      found("XMP", "XMP-skyfly", "Latitude"),        found("XMP", "XMP-skyfly", "AbsoluteAltitude"),
      found("XMP", "XMP-acdsee", "Keywords"),        found("PNG", "PNG", "Author"),
      found("APP5", "RMETA", "Location"),            found("XML", "MediaJukebox", "People"),
      found("JUMBF", "JSON", "Latitude", "Doc1-1-1-1"), found("EXIF", "IFD0", "ImageDescription"),
  };
  EXPECT_EQ(second_run_arguments(left, false, writes_known_namespaces),
            (std::vector<std::string>{"-overwrite_original", "-m", "-JUMBF:all=", "-XMP-skyfly:all=",
                                      "-XMP-acdsee:Keywords=", "-PNG:Author=", "-RMETA:all=", "-APP9:all=",
                                      "-IFD0:ImageDescription="}));
  // In a raw file the base EXIF holds the image: nothing more goes.
  EXPECT_TRUE(second_run_arguments(left, true, writes_known_namespaces).empty());
  EXPECT_EQ(second_run_arguments({found("XMP", "XMP-skyfly", "Latitude")}, true, writes_known_namespaces),
            (std::vector<std::string>{"-overwrite_original", "-m", "-XMP-skyfly:all="}));
  // ExifTool itself says what it writes.
  EXPECT_TRUE(exiftool_writes("XMP-pdf", "Author"));
  EXPECT_TRUE(exiftool_writes("XMP-mwg-rs", "RegionName"));
  EXPECT_FALSE(exiftool_writes("XMP-skyfly", "Latitude"));
}

// Tags of the copy read before the strip that hold the original's values where no list looks go
// in the strip's own run, named as the second run would name them; "everything" and a raw file's
// base EXIF leave them to the read-back and the second run.
TEST(StripCheckTest, TagsHoldingTheValuesBeforeTheStripGoInItsOwnRun) {
  nlohmann::ordered_json original = nlohmann::ordered_json::parse(R"({
    "File:File:Main:FileType": "JPEG",
    "IPTC:IPTC:Main:Keywords": ["Communications"],
    "IPTC:IPTC:Main:Caption-Abstract": "Communications",
    "EXIF:IFD0:Main:ImageDescription": "Communications",
    "EXIF:GPS:Main:GPSLatitude": 47.5596,
    "XMP:XMP-skyfly:Main:Latitude": 47.55961
  })");
  StripOptionsInput gps, credit, everything;
  gps.gps = true;
  credit.keywords_and_credit = true;
  everything.everything = true;
  auto arguments = [&](const StripOptionsInput& strip) {
    return by_value_arguments(original, strip, strip_values(original, strip), writes_known_namespaces);
  };
  EXPECT_EQ(arguments(credit), (std::vector<std::string>{"-IPTC:Caption-Abstract=", "-IFD0:ImageDescription="}));
  EXPECT_EQ(arguments(gps), std::vector<std::string>{"-XMP-skyfly:all="});
  EXPECT_TRUE(arguments(everything).empty());
  original["File:File:Main:FileType"] = "CR2";
  EXPECT_TRUE(arguments(credit).empty());
  EXPECT_TRUE(arguments(StripOptionsInput{false, false, true, false, false}).empty());
}

// For a HEIC "everything" is "-all=" alone, with the orientation and the colour profile put back;
// an HDR gain map's own XMP describes how to show the picture and is no leftover, nor is the
// version of the toolkit that wrote it.
TEST(StripCheckTest, EverythingOnAHeicRunsNoSingleExifDeletions) {
  StripOptionsInput everything;
  everything.everything = true;
  const std::vector<std::string> heic = strip_arguments(everything, "IMG_0001.HEIC");
  EXPECT_EQ(heic, (std::vector<std::string>{"-overwrite_original", "-m", "-all=", "-tagsFromFile", "@", "-ICC_Profile",
                                            "-Orientation", "-Photoshop:CopyrightFlag=", "-Photoshop:URL="}));
  EXPECT_EQ(strip_arguments(everything, "a.avif"), heic);
  const std::vector<std::string> jpeg = strip_arguments(everything, "IMG_0001.JPG");
  EXPECT_NE(std::find(jpeg.begin(), jpeg.end(), "-IFD0:Artist="), jpeg.end());
  // A phone's gain map names the toolkit that wrote its XMP, as the main picture's packet does.
  const nlohmann::ordered_json gain_map = nlohmann::ordered_json::parse(R"({
    "XMP:XMP-x:Doc2:XMPToolkit": "XMP Core 6.0.0",
    "XMP:XMP-HDRGainMap:Doc2:HDRGainMapVersion": 65536,
    "XMP:XMP-HDRGainMap:Doc2:HDRGainMapHeadroom": 2.3,
    "XMP:XMP-hdrgm:Doc3:GainMapMax": 2.3,
    "XMP:XMP-x:Main:XMPToolkit": "XMP Core 6.0.0"
  })");
  EXPECT_TRUE(leftover_tags(gain_map, everything).empty());
}

}  // namespace
}  // namespace phorvex
