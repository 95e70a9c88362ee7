/*
 * Gives a metadata tag one role, such as title, place or serial, whatever name its namespace uses
 * for it. tag_role is the main path: it tries the names shared by all groups, then the entries of
 * the tag's own group, then, for unlisted and partly listed groups, the words inside the name.
 * field_role gives the same roles to a fixed set of short keys, and role_name turns a role into
 * text. The tables are constant, so calls depend only on their arguments and can come in any
 * order. Within a table the first match wins, which makes the order of its patterns part of the
 * rules.
 */
#include "app/src/editing/tag_roles.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace phorvex {

namespace {

using R = TagRole;

// One tag of a listed namespace: its name, or the start of its names when it ends in "*"
// (a structure's flattened fields: "LocationShown*" is LocationShownCity, LocationShownSublocation,
// ...).
struct Entry {
  // A view, not a copy: the text must outlive the entry, as the string literals used in these
  // tables do. A "*" has a special meaning only at the start or the end of the name.
  std::string_view name;
  // kNone is a valid value here. It is a real answer, "this tag has no role", and ends the search
  // just as any other role does, so the words of the name are not consulted.
  TagRole role;
};

// An empty entry list is not the same as no Namespace at all. A group listed with {} gives kNone
// for its tags, apart from the names in kStructureNames, while a group missing from the table has
// its names read by their words.
struct Namespace {
  std::string_view group;  // "EXIF" (every IFD), "IPTC", or an XMP family-1 group ("XMP-dc")
  std::vector<Entry> entries;
};

// What a picture needs, under the same name in every group that has it.
const Entry kStructureNames[] = {
    {"ImageWidth", R::kStructure},        {"ImageHeight", R::kStructure},
    {"ExifImageWidth", R::kStructure},    {"ExifImageHeight", R::kStructure},
    {"XResolution", R::kStructure},       {"YResolution", R::kStructure},
    {"ResolutionUnit", R::kStructure},    {"Orientation", R::kStructure},
    {"ColorSpace", R::kStructure},        {"BitsPerSample", R::kStructure},
    {"Compression", R::kStructure},       {"PhotometricInterpretation", R::kStructure},
    {"SamplesPerPixel", R::kStructure},   {"PlanarConfiguration", R::kStructure},
    {"YCbCrPositioning", R::kStructure},  {"YCbCrSubSampling", R::kStructure},
    {"YCbCrCoefficients", R::kStructure}, {"ReferenceBlackWhite", R::kStructure},
    {"WhitePoint", R::kStructure},        {"PrimaryChromaticities", R::kStructure},
    {"StripOffsets", R::kStructure},      {"StripByteCounts", R::kStructure},
    {"RowsPerStrip", R::kStructure},      {"TileWidth", R::kStructure},
    {"TileLength", R::kStructure},        {"TileOffsets", R::kStructure},
    {"TileByteCounts", R::kStructure},    {"ThumbnailOffset", R::kStructure},
    {"ThumbnailLength", R::kStructure},   {"ThumbnailImage", R::kStructure},
    {"PreviewImage", R::kStructure},      {"PreviewImageStart", R::kStructure},
    {"PreviewImageLength", R::kStructure}, {"JpgFromRaw", R::kStructure},
    {"OtherImage", R::kStructure},        {"ExifVersion", R::kStructure},
    {"FlashpixVersion", R::kStructure},   {"ComponentsConfiguration", R::kStructure},
    {"InteropIndex", R::kStructure},      {"InteropVersion", R::kStructure},
    {"SubfileType", R::kStructure},       {"OldSubfileType", R::kStructure},
    {"ICCProfileName", R::kStructure},    {"ColorMode", R::kStructure},
    {"BitDepth", R::kStructure},          {"ColorType", R::kStructure},
    {"Interlace", R::kStructure},         {"Filter", R::kStructure},
    {"Gamma", R::kStructure},             {"SRGBRendering", R::kStructure},
    {"PixelsPerUnitX", R::kStructure},    {"PixelsPerUnitY", R::kStructure},
    {"PixelUnits", R::kStructure},        {"XMPToolkit", R::kDevice},
    {"Make", R::kDevice},                 {"Model", R::kDevice},
    {"Software", R::kDevice},             {"HostComputer", R::kDevice},
    {"UniqueCameraModel", R::kDevice},    {"LocalizedCameraModel", R::kDevice},
    {"CreatorTool", R::kDevice},          {"Producer", R::kDevice},
};

// The namespaces listed whole: a name they don't give has no role.
const std::vector<Namespace>& namespaces() {
  // Built once, on the first call, and shared by later ones. Each group should appear only once,
  // because tag_role stops at the first Namespace whose group matches and would not reach a
  // second. Inside a group, exact names win over patterns wherever they stand, so
  // "GPSAreaInformation" may follow "GPS*" and still be kPlace; only patterns that overlap each
  // other depend on their order.
  static const std::vector<Namespace> kNamespaces = {
      {"EXIF",
       {{"ImageDescription", R::kCaption},     {"XPComment", R::kCaption},
        {"XPSubject", R::kCaption},            {"XPTitle", R::kTitle},
        {"Artist", R::kCreator},               {"XPAuthor", R::kCreator},
        {"Copyright", R::kCopyright},          {"XPKeywords", R::kKeywords},
        {"Rating", R::kRating},                {"RatingPercent", R::kRating},
        {"DateTimeOriginal", R::kDateTaken},   {"CreateDate", R::kDateTaken},
        {"SubSecTimeOriginal", R::kDateTaken}, {"SubSecTimeDigitized", R::kDateTaken},
        {"OffsetTimeOriginal", R::kDateTaken}, {"OffsetTimeDigitized", R::kDateTaken},
        {"LensModel", R::kLens},               {"LensMake", R::kLens},
        {"FocalLength", R::kFocalLength},      {"FNumber", R::kAperture},
        {"ApertureValue", R::kAperture},       {"ExposureTime", R::kExposure},
        {"ShutterSpeedValue", R::kExposure},   {"ISO", R::kIso},
        {"GPSLatitude", R::kLatitude},         {"GPSLatitudeRef", R::kLatitude},
        {"GPSLongitude", R::kLongitude},       {"GPSLongitudeRef", R::kLongitude},
        {"GPS*", R::kPosition},                {"GPSAreaInformation", R::kPlace},
        {"SerialNumber", R::kSerial},          {"BodySerialNumber", R::kSerial},
        {"LensSerialNumber", R::kSerial},      {"CameraSerialNumber", R::kSerial},
        {"InternalSerialNumber", R::kSerial},  {"OwnerName", R::kOwner},
        {"CameraOwnerName", R::kOwner}}},
      {"IPTC",
       {{"ObjectName", R::kTitle},
        {"Caption-Abstract", R::kCaption},
        {"Keywords", R::kKeywords},
        {"SupplementalCategories", R::kKeywords},
        {"By-line", R::kCreator},
        {"By-lineTitle", R::kCreator},
        {"Credit", R::kCreator},
        {"Source", R::kCreator},
        {"Writer-Editor", R::kCreator},
        {"CopyrightNotice", R::kCopyright},
        {"DateCreated", R::kDateTaken},
        {"TimeCreated", R::kDateTaken},
        {"DigitalCreationDate", R::kDateTaken},
        {"DigitalCreationTime", R::kDateTaken},
        {"City", R::kPlace},
        {"Sub-location", R::kPlace},
        {"Province-State", R::kPlace},
        {"Country-PrimaryLocationName", R::kPlace},
        {"Country-PrimaryLocationCode", R::kPlace},
        {"ContentLocationName", R::kPlace},
        {"ContentLocationCode", R::kPlace},
        {"ApplicationRecordVersion", R::kStructure},
        {"EnvelopeRecordVersion", R::kStructure},
        {"CodedCharacterSet", R::kStructure}}},
      {"XMP-dc",
       {{"Title", R::kTitle},
        {"Description", R::kCaption},
        {"Subject", R::kKeywords},
        {"Creator", R::kCreator},
        {"Contributor", R::kCreator},
        {"Rights", R::kCopyright},
        {"Coverage", R::kPlace},
        {"Format", R::kStructure}}},
      {"XMP-xmp",
       {{"Rating", R::kRating},
        {"Label", R::kColorLabel},
        {"CreateDate", R::kDateTaken},
        {"Keywords", R::kKeywords},
        {"Author", R::kCreator}}},
      {"XMP-photoshop",
       {{"City", R::kPlace},
        {"State", R::kPlace},
        {"Country", R::kPlace},
        {"Credit", R::kCreator},
        {"AuthorsPosition", R::kCreator},
        {"CaptionWriter", R::kCreator},
        {"Source", R::kCreator},
        {"DateCreated", R::kDateTaken},
        {"SupplementalCategories", R::kKeywords},
        {"Category", R::kKeywords}}},
      {"XMP-iptcCore",
       {{"Location", R::kPlace},
        {"CountryCode", R::kPlace},
        {"CreatorContactInfo", R::kCreator},
        {"CreatorAddress", R::kCreator},
        {"CreatorCity", R::kCreator},
        {"CreatorCountry", R::kCreator},
        {"CreatorPostalCode", R::kCreator},
        {"CreatorRegion", R::kCreator},
        {"CreatorWork*", R::kCreator}}},
      {"XMP-iptcExt",
       {{"PersonInImage*", R::kPeople},
        {"PersonHeard*", R::kPeople},
        {"LocationShown*", R::kPlace},
        {"LocationCreated*", R::kPlace},
        {"ImageCreator*", R::kCreator},
        {"ImageSupplier*", R::kCreator},
        {"CopyrightOwner*", R::kCopyright}}},
      {"XMP-lr", {{"HierarchicalSubject", R::kKeywordHierarchy}, {"WeightedFlatSubject", R::kKeywords}}},
      {"XMP-microsoft",
       {{"LastKeywordXMP", R::kKeywords},
        {"LastKeywordIPTC", R::kKeywords},
        {"RatingPercent", R::kRating},
        {"CameraSerialNumber", R::kSerial}}},
      // Face regions: the names of the people in them (a region's place in the picture says no
      // one's name), under the short names and the structures' whole flattened ones.
      {"XMP-MP", {{"RegionPerson*", R::kPeople}, {"RegionInfoMPRegionsPerson*", R::kPeople}}},
      {"XMP-mwg-rs",
       {{"RegionName", R::kPeople},
        {"RegionDescription", R::kPeople},
        {"RegionsRegionListName", R::kPeople},
        {"RegionsRegionListDescription", R::kPeople}}},
      {"XMP-mwg-kw", {{"*", R::kKeywordHierarchy}}},
      {"XMP-tiff",
       {{"ImageDescription", R::kCaption}, {"Artist", R::kCreator}, {"Copyright", R::kCopyright}}},
      {"XMP-exif",
       {{"DateTimeOriginal", R::kDateTaken},
        {"DateTimeDigitized", R::kDateTaken},
        {"FocalLength", R::kFocalLength},
        {"FNumber", R::kAperture},
        {"ApertureValue", R::kAperture},
        {"ExposureTime", R::kExposure},
        {"ShutterSpeedValue", R::kExposure},
        {"ISO", R::kIso},
        {"GPSLatitude", R::kLatitude},
        {"GPSLongitude", R::kLongitude},
        {"GPSAreaInformation", R::kPlace},
        {"GPS*", R::kPosition}}},
      {"XMP-exifEX",
       {{"LensModel", R::kLens},
        {"LensMake", R::kLens},
        {"BodySerialNumber", R::kSerial},
        {"LensSerialNumber", R::kSerial},
        {"CameraOwnerName", R::kOwner}}},
      {"XMP-aux",
       {{"Lens", R::kLens}, {"SerialNumber", R::kSerial}, {"LensSerialNumber", R::kSerial}, {"OwnerName", R::kOwner}}},
      {"XMP-xmpRights", {{"*", R::kCopyright}}},
      {"XMP-xmpMM", {}},
      {"XMP-x", {}},
      // Develop settings and a gain map's own description: how the picture is drawn.
      {"XMP-crs", {{"*", R::kStructure}}},
      {"XMP-crd", {{"*", R::kStructure}}},
      {"XMP-hdrgm", {{"*", R::kStructure}}},
      {"XMP-apdi", {{"*", R::kStructure}}},
      {"XMP-GCamera", {{"*", R::kStructure}}},
      {"XMP-GContainer", {{"*", R::kStructure}}},
      {"ICC_Profile", {{"*", R::kStructure}}},
      {"ICC-header", {{"*", R::kStructure}}},
      {"JFIF", {{"*", R::kStructure}}},
      {"Photoshop", {}},
      {"MPF0", {{"*", R::kStructure}}},
      // Namespaces listed for some of their tags: their other names are read as their words say.
      {"XMP-acdsee", {{"Categories", R::kKeywordHierarchy}, {"Caption", R::kCaption}, {"DateTime", R::kNone}}},
      {"XMP-digiKam", {{"TagsList", R::kKeywordHierarchy}}},
      {"XMP-mediapro", {{"CatalogSets", R::kKeywordHierarchy}, {"Event", R::kNone}}},
      {"XMP-dwc",
       {{"DecimalLatitude", R::kLatitude},
        {"DecimalLongitude", R::kLongitude},
        {"Locality", R::kPlace},
        {"Municipality", R::kPlace},
        {"County", R::kPlace},
        {"StateProvince", R::kPlace},
        {"Continent", R::kPlace},
        {"Island", R::kPlace},
        {"IslandGroup", R::kPlace},
        {"WaterBody", R::kPlace},
        {"HigherGeography", R::kPlace},
        {"*Elevation*", R::kPosition},
        {"*Depth*", R::kPosition}}},
      {"XMP-getty", {{"Personality", R::kPeople}}},
  };
  // The reference stays valid because the vector is a function static, not a local rebuilt for
  // each call.
  return kNamespaces;
}

// The namespaces read as their names say beyond the entries they list.
bool partly_listed(std::string_view group) {
  // These strings must equal the group names in namespaces() letter for letter. Dropping a group
  // from this list turns its unlisted names into kNone. Adding one makes such names fall through
  // to role_by_words, so a new group listed for only a few of its tags belongs here as well as in
  // the table.
  return group == "XMP-acdsee" || group == "XMP-digiKam" || group == "XMP-mediapro" || group == "XMP-dwc" ||
         group == "XMP-getty";
}

// Works byte by byte and returns a copy, so the view passed in is left unchanged.
std::string lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char matters: std::tolower is undefined for negative values other than
  // EOF, and a byte of a non-ASCII name can be negative where char is signed.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A name matching a pattern with "*" at either end (or both), letter case aside.
bool matches(std::string_view pattern, std::string_view name) {
  // The size check makes a lone "*" count as a start only, so one star is never taken off twice
  // when the length of the middle part is worked out below.
  const bool any_start = pattern.starts_with('*');
  const bool any_end = pattern.size() > 1 && pattern.ends_with('*');
  // A lone star accepts every name, the empty one included, without making the lowercase copies.
  if (pattern == "*") return true;
  // Takes the stars off and keeps the text between them. For "*Depth*" the start is 1 and the
  // length 7 - 1 - 1 = 5, which leaves "depth"; for "GPS*" the start is 0 and the length 4 - 0 - 1
  // = 3, which leaves "gps".
  std::string p = lower(pattern.substr(any_start ? 1 : 0, pattern.size() - any_start - any_end));
  const std::string n = lower(name);
  // The case with both stars has to be tested before the single ones. Otherwise "*Depth*" would be
  // handled as an ending and miss a name such as "MinimumDepthInMeters".
  if (any_start && any_end) return n.find(p) != std::string::npos;
  if (any_start) return n.ends_with(p);
  if (any_end) return n.starts_with(p);
  // Without a star the whole name must agree, letter case aside. role_by_words relies on this for
  // entries like "Title", which accepts "title" but not "AlbumTitle".
  return n == p;
}

// Looks a name up in one group's entries. An empty result means that no entry speaks for the name,
// which the caller must keep apart from a found kNone: only the empty result lets a partly listed
// group go on to the words of the name.
std::optional<TagRole> listed(const std::vector<Entry>& entries, std::string_view name) {
  // Exact names first: "GPSLatitude" before "GPS*".
  for (const Entry& e : entries) {
    // This comparison minds letter case, while the patterns in the second pass do not. Entries
    // holding a star are skipped here so that none of them can answer before a later exact name
    // has been tried.
    if (e.name.find('*') == std::string_view::npos && e.name == name) return e.role;
  }
  for (const Entry& e : entries) {
    // Reached only when no exact name fits. In the EXIF list "GPSLatitudeRef" has already been
    // answered as kLatitude, while "GPSAltitude" has no entry of its own and gets kPosition from
    // "GPS*".
    if (e.name.find('*') != std::string_view::npos && matches(e.name, name)) return e.role;
  }
  return std::nullopt;
}

// The roles the words of a name say, for namespaces nobody listed. The order settles names with
// two words: a "CopyrightOwner" is copyright, a "LocationShownLatitude" a latitude.
TagRole role_by_words(std::string_view name) {
  // Put narrower words above broader ones when adding to this list. "HierarchicalKeywords" holds
  // two of the words and is a hierarchy only because "*Hierarch*" stands before "*Keyword*";
  // "CreatorCity" is a creator because "*Creator*" stands before "*City". A pattern with only a
  // leading star must end the name, so "GPSLatitude" fits "*Latitude" but "GPSLatitudeRef" does
  // not.
  static const Entry kWords[] = {
      {"*Hierarch*", R::kKeywordHierarchy}, {"TagsList", R::kKeywordHierarchy},
      {"CatalogSets", R::kKeywordHierarchy}, {"*Keyword*", R::kKeywords},
      {"*Subject*", R::kKeywords},           {"*Categor*", R::kKeywords},
      {"*Person*", R::kPeople},              {"*People*", R::kPeople},
      {"RegionName", R::kPeople},            {"*Copyright*", R::kCopyright},
      {"*Rights*", R::kCopyright},           {"*Author*", R::kCreator},
      {"*Creator*", R::kCreator},            {"*Artist*", R::kCreator},
      {"*Credit*", R::kCreator},             {"By-line", R::kCreator},
      {"*Serial*", R::kSerial},              {"*Owner*", R::kOwner},
      {"*Latitude", R::kLatitude},           {"*Longitude", R::kLongitude},
      {"*Altitude", R::kPosition},           {"*Location*", R::kPlace},
      {"*City", R::kPlace},                  {"*Country*", R::kPlace},
      {"*State", R::kPlace},                 {"Coverage", R::kPlace},
      {"Title", R::kTitle},                  {"ObjectName", R::kTitle},
      {"Description", R::kCaption},          {"Caption*", R::kCaption},
      {"*Rating*", R::kRating},
  };
  for (const Entry& e : kWords) {
    if (matches(e.name, name)) return e.role;
  }
  // A name with none of these words has no role, so this function always gives an answer and the
  // caller needs no further fallback.
  return R::kNone;
}

}  // namespace

TagRole tag_role(const TagName& tag) {
  // Tags of the EXIF family share one list whichever IFD family1 names; for other tags family1
  // itself is the group. The view may point into tag, which is fine because it is used only during
  // this call.
  const std::string_view group = tag.family0 == "EXIF" ? std::string_view("EXIF") : std::string_view(tag.family1);
  // Has to run before the group lookup. "Make" is not in the EXIF list, so searching that list
  // first would return kNone instead of kDevice. It also means these names override a group's own
  // "*" entry: "CreatorTool" in XMP-crs is kDevice, not kStructure.
  for (const Entry& e : kStructureNames) {
    if (e.name == tag.name) return e.role;
  }
  for (const Namespace& ns : namespaces()) {
    // Once a group matches, one of the two returns below is taken, so the loop never goes on to a
    // later Namespace.
    if (ns.group != group) continue;
    if (std::optional<TagRole> role = listed(ns.entries, tag.name)) return *role;
    // "Country" is not among the XMP-dwc entries, but that group is partly listed, so "*Country*"
    // makes it kPlace. A "Title" in XMP-xmpMM, which is listed with no entries, stops here as
    // kNone.
    return partly_listed(group) ? role_by_words(tag.name) : R::kNone;
  }
  // Only groups absent from namespaces() get this far. The same "Title" in such a group is kTitle.
  return role_by_words(tag.name);
}

// Keys must match exactly, letter case included. An unknown key gives an empty result rather than
// kNone, so callers can tell "not one of these fields" from a role, unlike with tag_role, which
// always returns one.
std::optional<TagRole> field_role(std::string_view key) {
  static const std::pair<std::string_view, TagRole> kFields[] = {
      {"lens", R::kLens},          {"focalLength", R::kFocalLength}, {"aperture", R::kAperture},
      {"shutterSpeed", R::kExposure}, {"iso", R::kIso},              {"copyright", R::kCopyright},
      {"artist", R::kCreator},     {"gpsLat", R::kLatitude},         {"gpsLon", R::kLongitude},
      {"dateTaken", R::kDateTaken}, {"title", R::kTitle},            {"caption", R::kCaption},
      {"rating", R::kRating},      {"colorLabel", R::kColorLabel},
  };
  for (const auto& [k, role] : kFields) {
    if (k == key) return role;
  }
  return std::nullopt;
}

// The views returned refer to string literals, so they stay valid for the whole program and need
// no copy.
std::string_view role_name(TagRole role) {
  // There is no default case, which lets compilers that check enum switches warn when a new
  // TagRole has no name here.
  switch (role) {
    case R::kNone: return "none";
    case R::kTitle: return "title";
    case R::kCaption: return "caption";
    case R::kKeywords: return "keywords";
    case R::kKeywordHierarchy: return "keyword hierarchy";
    case R::kCreator: return "creator";
    case R::kCopyright: return "copyright";
    case R::kRating: return "rating";
    case R::kColorLabel: return "color label";
    case R::kDateTaken: return "date taken";
    case R::kLens: return "lens";
    case R::kFocalLength: return "focal length";
    case R::kAperture: return "aperture";
    case R::kExposure: return "exposure";
    case R::kIso: return "iso";
    case R::kLatitude: return "latitude";
    case R::kLongitude: return "longitude";
    case R::kPosition: return "position";
    case R::kPeople: return "people";
    case R::kPlace: return "place";
    case R::kSerial: return "serial";
    case R::kOwner: return "owner";
    case R::kDevice: return "device";
    case R::kStructure: return "structure";
  }
  // Reached only for a value that matches none of the cases, such as an integer cast to TagRole.
  // Without it the function would run off its end with no return value, which is undefined.
  return "none";
}

}  // namespace phorvex
