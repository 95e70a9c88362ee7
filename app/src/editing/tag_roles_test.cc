/*
 * Pins the role lookup to tables of record keys, each paired with the role expected for it. Keys
 * go through parse_tag_key first, so the results depend on how groups, document and name are split
 * as well as on tag_role itself. One table covers names looked up within listed namespaces, a
 * second covers names judged by their wording, and a third ties field_role to the role of one
 * representative tag for each field key. A deliberate change to a role or a name rule needs its
 * row changed here too.
 */
#include "app/src/editing/tag_roles.h"

#include <gtest/gtest.h>

#include <string>

namespace phorvex {
namespace {

// The key may carry one group or two, with or without a document between group and name.
struct Case {
  std::string key;
  TagRole role;
};

// Compares the role_name texts, not the enum values, so a failure prints readable words, with the
// key added to tell which row it was. EXPECT_EQ lets the loop go on, so one run reports each wrong
// row.
void expect_roles(std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(role_name(tag_role(parse_tag_key(c.key))), role_name(c.role)) << c.key;
  }
}

// The key's shape must not change the answer: "XMP:XMP-dc:Main:Description" splits into XMP,
// XMP-dc, document Main and name Description, and gets its role from the group and name. The kNone
// rows guard against rules that reach too far: "RegionsRegionListAreaX" holds no person, although
// "RegionsRegionListName" beside it does.
TEST(TagRolesTest, ListedNamespacesAreKnownByGroupAndName) {
  expect_roles({
      {"XMP-dc:Title", TagRole::kTitle},
      {"IPTC:ObjectName", TagRole::kTitle},
      {"EXIF:IFD0:XPTitle", TagRole::kTitle},
      {"IFD0:ImageDescription", TagRole::kCaption},
      {"XMP:XMP-dc:Main:Description", TagRole::kCaption},
      {"XMP-dc:Subject", TagRole::kKeywords},
      {"IPTC:Keywords", TagRole::kKeywords},
      {"XMP-microsoft:LastKeywordXMP", TagRole::kKeywords},
      {"IFD0:XPKeywords", TagRole::kKeywords},
      {"XMP-lr:HierarchicalSubject", TagRole::kKeywordHierarchy},
      {"XMP-mwg-kw:HierarchicalKeywords1Applied", TagRole::kKeywordHierarchy},
      {"XMP-digiKam:TagsList", TagRole::kKeywordHierarchy},
      {"XMP-mediapro:CatalogSets", TagRole::kKeywordHierarchy},
      {"XMP-acdsee:Categories", TagRole::kKeywordHierarchy},
      {"IFD0:Artist", TagRole::kCreator},
      {"IPTC:By-line", TagRole::kCreator},
      {"XMP-photoshop:Credit", TagRole::kCreator},
      {"XMP-iptcCore:CreatorCity", TagRole::kCreator},
      {"XMP-dc:Rights", TagRole::kCopyright},
      {"XMP-xmpRights:UsageTerms", TagRole::kCopyright},
      {"XMP-xmp:Rating", TagRole::kRating},
      {"IFD0:RatingPercent", TagRole::kRating},
      {"XMP-microsoft:RatingPercent", TagRole::kRating},
      {"ExifIFD:DateTimeOriginal", TagRole::kDateTaken},
      {"XMP-photoshop:DateCreated", TagRole::kDateTaken},
      {"ExifIFD:ISO", TagRole::kIso},
      {"GPS:GPSLatitude", TagRole::kLatitude},
      {"GPS:GPSLongitudeRef", TagRole::kLongitude},
      {"GPS:GPSAltitude", TagRole::kPosition},
      {"XMP-exif:GPSLatitude", TagRole::kLatitude},
      {"XMP-dwc:DecimalLatitude", TagRole::kLatitude},
      {"XMP-photoshop:City", TagRole::kPlace},
      {"IPTC:City", TagRole::kPlace},
      {"IPTC:ContentLocationName", TagRole::kPlace},
      {"XMP-iptcExt:LocationShownCity", TagRole::kPlace},
      {"XMP-dc:Coverage", TagRole::kPlace},
      {"XMP-iptcExt:PersonInImage", TagRole::kPeople},
      {"XMP-iptcExt:PersonHeard", TagRole::kPeople},
      {"XMP-mwg-rs:RegionName", TagRole::kPeople},
      {"XMP-mwg-rs:RegionsRegionListName", TagRole::kPeople},
      {"XMP-mwg-rs:RegionsRegionListAreaX", TagRole::kNone},
      {"XMP-MP:RegionPersonDisplayName", TagRole::kPeople},
      {"XMP-getty:Personality", TagRole::kPeople},
      {"ExifIFD:BodySerialNumber", TagRole::kSerial},
      {"XMP-aux:SerialNumber", TagRole::kSerial},
      {"ExifIFD:OwnerName", TagRole::kOwner},
      {"IFD0:Make", TagRole::kDevice},
      {"XMP-x:XMPToolkit", TagRole::kDevice},
      {"IFD0:XResolution", TagRole::kStructure},
      {"IFD0:Orientation", TagRole::kStructure},
      {"ICC_Profile:ProfileDescription", TagRole::kStructure},
      {"XMP-hdrgm:GainMapMax", TagRole::kStructure},
      // A listed namespace's other names have no role, whatever their words say.
      {"ExifIFD:SubjectDistance", TagRole::kNone},
      {"ExifIFD:SubjectArea", TagRole::kNone},
      {"XMP-xmpMM:DocumentID", TagRole::kNone},
      {"XMP-xmp:ModifyDate", TagRole::kNone},
      {"IFD0:ModifyDate", TagRole::kNone},
  });
}

TEST(TagRolesTest, NamespacesNobodyListedAreKnownByTheirNames) {
  expect_roles({
      {"XMP-acdsee:Keywords", TagRole::kKeywords},
      {"XMP-acdsee:Author", TagRole::kCreator},
      {"XMP-pdf:Keywords", TagRole::kKeywords},
      {"XMP-pdf:Author", TagRole::kCreator},
      {"XMP-prism:Keyword", TagRole::kKeywords},
      {"XMP-prism:Location", TagRole::kPlace},
      {"XMP-mediapro:Location", TagRole::kPlace},
      {"XMP-mediapro:People", TagRole::kPeople},
      {"XMP-xmpDM:ShotLocation", TagRole::kPlace},
      {"XMP-dwc:VerbatimLatitude", TagRole::kLatitude},
      {"XMP-dwc:LocationRemarks", TagRole::kPlace},
      {"XMP-myapp:Latitude", TagRole::kLatitude},
      {"XMP-myapp:Longitude", TagRole::kLongitude},
      {"XMP-myapp:AbsoluteAltitude", TagRole::kPosition},
      {"XMP-myapp:CameraSerial", TagRole::kSerial},
      {"XMP-myapp:TagsList", TagRole::kKeywordHierarchy},
      {"XMP-myapp:CopyrightOwner", TagRole::kCopyright},
      {"XMP-myapp:Orientation", TagRole::kStructure},
      {"XMP-myapp:Exposure2012", TagRole::kNone},
      {"PNG:Author", TagRole::kCreator},
      {"Canon:SerialNumber", TagRole::kSerial},
      {"Canon:OwnerName", TagRole::kOwner},
  });
}

// field_role and tag_role start from different inputs and must meet: "shutterSpeed" and
// "ExifIFD:ExposureTime" share no word, yet have to give one role.
TEST(TagRolesTest, EveryEditableFieldHasTheRoleOfItsTags) {
  struct FieldCase {
    std::string key;
    std::string tag;
  };
  const FieldCase cases[] = {
      {"title", "XMP-dc:Title"},         {"caption", "XMP-dc:Description"}, {"artist", "XMP-dc:Creator"},
      {"copyright", "XMP-dc:Rights"},   {"rating", "XMP-xmp:Rating"},       {"colorLabel", "XMP-xmp:Label"},
      {"dateTaken", "ExifIFD:DateTimeOriginal"}, {"lens", "ExifIFD:LensModel"}, {"focalLength", "ExifIFD:FocalLength"},
      {"aperture", "ExifIFD:FNumber"},  {"shutterSpeed", "ExifIFD:ExposureTime"}, {"iso", "ExifIFD:ISO"},
      {"gpsLat", "GPS:GPSLatitude"},    {"gpsLon", "GPS:GPSLongitude"},
  };
  for (const FieldCase& c : cases) {
    // A key without a role ends the test here, because the next line dereferences the optional.
    ASSERT_TRUE(field_role(c.key)) << c.key;
    EXPECT_EQ(role_name(*field_role(c.key)), role_name(tag_role(parse_tag_key(c.tag)))) << c.key;
  }
  // Keyword tags do have roles, but field_role must answer nothing for this key.
  EXPECT_FALSE(field_role("keywords"));
}

}  // namespace
}  // namespace phorvex
