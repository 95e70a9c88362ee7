#include "app/src/editing/strip_check.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace phorvex
