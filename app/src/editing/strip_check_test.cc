#include "app/src/editing/strip_check.h"

#include <gtest/gtest.h>

namespace phorvex {
namespace {

// One record as ExifTool reads a copy back (-j -a -G0:1 -e), with a tag of every kind.
const nlohmann::ordered_json kRecord = nlohmann::ordered_json::parse(R"({
  "SourceFile": "copy.jpg",
  "File:System:FileName": "copy.jpg",
  "EXIF:IFD0:Make": "Canon",
  "EXIF:IFD0:Artist": "Jo",
  "EXIF:IFD0:Copyright": "",
  "EXIF:ExifIFD:BodySerialNumber": "123",
  "EXIF:GPS:GPSVersionID": "2.3.0.0",
  "XMP:XMP-exif:GPSLatitude": 47.5,
  "XMP:XMP-dc:Subject": ["harbour"],
  "XMP:XMP-dc:Creator": [" "],
  "XMP:XMP-dc:Title": "Harbour",
  "IPTC:IPTC:Keywords": "harbour",
  "MakerNotes:Canon:SerialNumber": 500292,
  "MakerNotes:Canon:SerialNumberFormat": "Format 2",
  "MakerNotes:Canon:OwnerName": "Jo",
  "Composite:Composite:GPSPosition": "47.5 8.5"
})");

std::vector<std::string> names(const std::vector<LeftoverTag>& tags) {
  std::vector<std::string> all;
  for (const LeftoverTag& t : tags) all.push_back(t.family0 + ":" + t.family1 + ":" + t.name);
  return all;
}

TEST(StripCheckTest, EachGroupFindsItsOwnTags) {
  struct Case {
    StripOptionsInput strip;
    std::vector<std::string> left;
  };
  const Case cases[] = {
      {{true, false, false, false, false}, {"EXIF:GPS:GPSVersionID", "XMP:XMP-exif:GPSLatitude"}},
      {{false, true, false, false, false}, {"EXIF:ExifIFD:BodySerialNumber", "MakerNotes:Canon:SerialNumber"}},
      {{false, false, true, false, false},
       {"MakerNotes:Canon:SerialNumber", "MakerNotes:Canon:SerialNumberFormat", "MakerNotes:Canon:OwnerName"}},
      // Empty texts and lists of blanks hold nothing; the title is not credit.
      {{false, false, false, true, false},
       {"EXIF:IFD0:Artist", "XMP:XMP-dc:Subject", "IPTC:IPTC:Keywords"}},
      {{false, false, false, false, true},
       {"EXIF:IFD0:Artist", "EXIF:ExifIFD:BodySerialNumber", "EXIF:GPS:GPSVersionID", "XMP:XMP-exif:GPSLatitude",
        "XMP:XMP-dc:Subject", "IPTC:IPTC:Keywords", "MakerNotes:Canon:SerialNumber",
        "MakerNotes:Canon:SerialNumberFormat", "MakerNotes:Canon:OwnerName"}},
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
            "still in the copy: serial numbers (ExifIFD:BodySerialNumber, Canon:SerialNumber); ExifTool "
            "cannot remove single maker-note tags, nor the base EXIF of this kind of file");
  StripOptionsInput gps;
  gps.gps = true;
  EXPECT_EQ(leftover_message(leftover_tags(kRecord, gps), gps),
            "still in the copy: GPS data (GPS:GPSVersionID, XMP-exif:GPSLatitude); ExifTool cannot remove "
            "the base EXIF or some other tags of this kind of file");
}

}  // namespace
}  // namespace phorvex
