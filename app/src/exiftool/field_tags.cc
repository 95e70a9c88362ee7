#include "app/src/exiftool/field_tags.h"

namespace phorvex {

namespace {

const std::vector<FieldTags>& table() {
  static const std::vector<FieldTags> kTable = {
      {"lens", "Lens", {"LensModel", "LensID", "Lens"}, {"LensModel"}, {}, {"LensModel", "Lens"},
       "XMP-exifEX:LensModel", true},
      {"focalLength", "Focal length", {"FocalLength"}, {"FocalLength"}, {}, {"FocalLength"},
       "XMP-exif:FocalLength", false},
      // The APEX copies of the aperture and the exposure are kept in step where the file has them.
      {"aperture", "Aperture", {"FNumber", "Aperture"}, {"FNumber"}, {{"ApertureValue", "EXIF", "ApertureValue"}},
       {"FNumber", "ApertureValue"},
       "XMP-exif:FNumber", false},
      {"shutterSpeed", "Shutter speed", {"ExposureTime", "ShutterSpeedValue"}, {"ExposureTime"},
       {{"ShutterSpeedValue", "EXIF", "ShutterSpeedValue"}},
       {"ExposureTime", "ShutterSpeedValue"}, "XMP-exif:ExposureTime", false},
      {"iso", "ISO", {"ISO"}, {"ISO"}, {}, {"ISO"}, "XMP-exif:ISO", false},
      // MWG Copyright: EXIF Copyright, IPTC CopyrightNotice, XMP-dc:Rights.
      {"copyright", "Copyright", {"Copyright"}, {"Copyright"}, {}, {"Copyright", "CopyrightNotice", "Rights"},
       "XMP-dc:Rights", true},
      // MWG Creator: EXIF Artist, IPTC By-line, XMP-dc:Creator.
      {"artist", "Artist", {"Creator", "Artist"}, {"Creator"}, {{"XPAuthor", "EXIF", "XPAuthor"}},
       {"Creator", "Artist", "By-line", "XPAuthor"}, "XMP-dc:Creator", true},
      {"gpsLat", "Latitude", {"GPSLatitude"}, {"GPSLatitude"}, {}, {"GPSLatitude", "GPSLatitudeRef"},
       "XMP-exif:GPSLatitude", false},
      {"gpsLon", "Longitude", {"GPSLongitude"}, {"GPSLongitude"}, {}, {"GPSLongitude", "GPSLongitudeRef"},
       "XMP-exif:GPSLongitude", false},
      // MWG DateTimeOriginal: EXIF DateTimeOriginal (with its sub-seconds and offset), IPTC
      // DateCreated and TimeCreated, XMP-photoshop:DateCreated. The digitising date follows where
      // the file has one (EXIF's, and the XMP copy of it another writer may have left); the
      // modification date is only the last fallback of reading.
      {"dateTaken", "Date taken", {"DateTimeOriginal", "CreateDate", "ModifyDate"}, {"DateTimeOriginal"},
       {{"CreateDate", "EXIF", "CreateDate"}, {"XMP-exif:DateTimeDigitized", "XMP", "DateTimeDigitized"}},
       {"DateTimeOriginal", "CreateDate", "ModifyDate", "XMP-exif:DateTimeDigitized"},
       "XMP-exif:DateTimeOriginal", false},
      // Windows keeps its own UCS-2 copies of the title, caption and artist in EXIF (XPTitle,
      // XPComment, XPAuthor): updated where the file has them, removed with a clear.
      {"title", "Title", {"Title", "ObjectName"}, {"Title"},
       {{"IPTC:ObjectName", "IPTC", ""}, {"XPTitle", "EXIF", "XPTitle"}}, {"Title", "ObjectName", "XPTitle"},
       "XMP-dc:Title", true},
      // MWG Description: EXIF ImageDescription, IPTC Caption-Abstract, XMP-dc:Description.
      {"caption", "Caption", {"Description", "Caption-Abstract"}, {"Description"},
       {{"XPComment", "EXIF", "XPComment"}}, {"Description", "Caption-Abstract", "ImageDescription", "XPComment"},
       "XMP-dc:Description", true},
      {"rating", "Rating", {"Rating"}, {"Rating"}, {{"EXIF:Rating", "EXIF", "Rating"}}, {"Rating", "RatingPercent"},
       "XMP-xmp:Rating", false},
      {"colorLabel", "Color label", {"Label"}, {"Label"}, {}, {"Label"}, "XMP-xmp:Label", true},
  };
  return kTable;
}

}  // namespace

std::span<const FieldTags> field_tags() { return table(); }

int rating_percent(int64_t stars) {
  static constexpr int kPercent[] = {0, 1, 25, 50, 75, 99};
  return kPercent[stars < 0 ? 0 : stars > 5 ? 5 : stars];
}

const FieldTags* field_tags_of(std::string_view key) {
  for (const FieldTags& f : table()) {
    if (f.key == key) return &f;
  }
  return nullptr;
}

}  // namespace phorvex
