#include "app/src/editing/strip_check.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <future>
#include <initializer_list>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>

#include "app/platform/regular_file.h"
#include "app/src/core/error.h"
#include "app/src/core/jpeg_segments.h"
#include "app/src/core/unicode_text.h"
#include "app/src/core/utf8.h"
#include "app/src/editing/tag_roles.h"
#include "app/src/exiftool/exif_data.h"
#include "app/src/exiftool/exiftool_command.h"
#include "app/src/exiftool/metadata_reader.h"

namespace phorvex {

namespace {

// The groups a copy is checked for, in the order a tag is counted under the first one it fits.
enum class Kind {
  kSerialNumbers,
  kGps,
  kPlaceNames,
  kKeywordsAndCredit,
  kOwnerName,
  kMakerNotes,
  kThumbnail,
  kDescriptive,
};
constexpr std::array<Kind, 8> kKinds = {Kind::kSerialNumbers, Kind::kGps,        Kind::kPlaceNames,
                                        Kind::kKeywordsAndCredit, Kind::kOwnerName, Kind::kMakerNotes,
                                        Kind::kThumbnail,     Kind::kDescriptive};

// How far apart, in degrees (about ten metres), a copy's coordinate still is the original's.
constexpr double kCoordinateReach = 0.0001;

// How many tags of one group the message names before it counts the rest.
constexpr size_t kNamedPerGroup = 5;

// One entry of a strip list: "-GROUP:NAME=" to ExifTool, and the tags the read-back counts for
// it. The group is a family 0 or family 1 name, or empty for every group; the name "all" stands
// for every tag of the group, "*X" for the names ending in X and "X*" for those beginning with X.
// In an XMP namespace a name also stands for the fields of a structure of that name, which
// ExifTool lists flattened ("CreatorContactInfoCiEmailWork", "LocationShownCity").
struct ListedTag {
  std::string_view group;
  std::string_view name;
};

// What each choice removes, by group. The strip and its read-back both use these lists.
const std::vector<ListedTag> kPositionTags = {
    {"", "GPS*"},
    {"GPS", "all"},
    // A drone's flight record: its position, altitudes, attitude and speeds.
    {"XMP-drone-dji", "all"},
};
// The position tags as the strip names them to ExifTool. "GPS*" above is how the read-back counts
// them; written as a pattern it would make ExifTool search all of its tag tables on every run,
// which costs more than the strip itself, so the writable tags whose names begin with GPS outside
// the GPS group are named one by one. One left out by a newer ExifTool is still found by the
// read-back and removed by name in a second run.
const std::vector<std::string> kPositionArguments = {
    "-GPS:all=",
    "-XMP-drone-dji:all=",
    "-XMP-exif:GPSAltitude=",
    "-XMP-exif:GPSAltitudeRef=",
    "-XMP-exif:GPSAreaInformation=",
    "-XMP-exif:GPSDOP=",
    "-XMP-exif:GPSDateTime=",
    "-XMP-exif:GPSDestBearing=",
    "-XMP-exif:GPSDestBearingRef=",
    "-XMP-exif:GPSDestDistance=",
    "-XMP-exif:GPSDestDistanceRef=",
    "-XMP-exif:GPSDestLatitude=",
    "-XMP-exif:GPSDestLongitude=",
    "-XMP-exif:GPSDifferential=",
    "-XMP-exif:GPSHPositioningError=",
    "-XMP-exif:GPSImgDirection=",
    "-XMP-exif:GPSImgDirectionRef=",
    "-XMP-exif:GPSLatitude=",
    "-XMP-exif:GPSLongitude=",
    "-XMP-exif:GPSMapDatum=",
    "-XMP-exif:GPSMeasureMode=",
    "-XMP-exif:GPSProcessingMethod=",
    "-XMP-exif:GPSSatellites=",
    "-XMP-exif:GPSSpeed=",
    "-XMP-exif:GPSSpeedRef=",
    "-XMP-exif:GPSStatus=",
    "-XMP-exif:GPSTrack=",
    "-XMP-exif:GPSTrackRef=",
    "-XMP-exif:GPSVersionID=",
    "-XMP-exifEX:GPSAltitudeRef=",
    "-KodakIFD:GPSString=",
    "-QuickTime:GPSCoordinates=",
};
const std::vector<ListedTag> kPlaceTags = {
    {"XMP-iptcExt", "LocationShown"},      {"XMP-iptcExt", "LocationCreated"},
    {"XMP-iptcCore", "Location"},          {"XMP-iptcCore", "CountryCode"},
    {"XMP-photoshop", "City"},             {"XMP-photoshop", "State"},
    {"XMP-photoshop", "Country"},          {"IPTC", "Sub-location"},
    {"IPTC", "City"},                      {"IPTC", "Province-State"},
    {"IPTC", "Country-PrimaryLocationCode"}, {"IPTC", "Country-PrimaryLocationName"},
};
// Body, lens and internal serials of the camera.
const std::vector<ListedTag> kSerialTags = {{"", "*SerialNumber"}};
// The camera owner: EXIF's CameraOwnerName (which ExifTool calls OwnerName), XMP-aux's and the
// maker notes' OwnerName. A copyright owner's name is a credit, not this.
const std::vector<ListedTag> kOwnerTags = {{"", "OwnerName"}};
const std::vector<ListedTag> kMakerNoteTags = {{"MakerNotes", "all"}};
// Keywords, categories, the people in the picture and every credit: who made it, who owns the
// rights, who wrote the caption, and the lists other programs keep of them.
const std::vector<ListedTag> kCreditTags = {
    {"", "Copyright"},
    {"", "Artist"},
    {"", "XPAuthor"},
    {"", "XPKeywords"},
    {"XMP-dc", "Creator"},
    {"XMP-dc", "Subject"},
    {"XMP-dc", "Rights"},
    {"XMP-dc", "Contributor"},
    {"XMP-xmpRights", "all"},
    {"XMP-photoshop", "Credit"},
    {"XMP-photoshop", "AuthorsPosition"},
    {"XMP-photoshop", "CaptionWriter"},
    {"XMP-photoshop", "Category"},
    {"XMP-photoshop", "SupplementalCategories"},
    {"XMP-iptcCore", "CreatorContactInfo"},
    {"XMP-iptcExt", "PersonInImage"},
    {"XMP-iptcExt", "PersonInImageWDetails"},
    {"XMP-iptcExt", "Contributor"},
    {"XMP-iptcExt", "ArtworkOrObject"},
    {"XMP-plus", "all"},
    {"XMP-microsoft", "LastKeywordXMP"},
    {"XMP-microsoft", "LastKeywordIPTC"},
    {"XMP-digiKam", "TagsList"},
    {"XMP-digiKam", "CaptionsAuthorNames"},
    {"XMP-mediapro", "CatalogSets"},
    {"XMP-mediapro", "People"},
    {"XMP-acdsee", "Categories"},
    {"XMP-acdsee", "Author"},
    {"XMP-lr", "HierarchicalSubject"},
    {"XMP-lr", "WeightedFlatSubject"},
    {"IPTC", "By-line"},
    {"IPTC", "By-lineTitle"},
    {"IPTC", "Credit"},
    {"IPTC", "CopyrightNotice"},
    {"IPTC", "Keywords"},
    {"IPTC", "Category"},
    {"IPTC", "SupplementalCategories"},
    {"IPTC", "Writer-Editor"},
    {"IPTC", "Contact"},
    // C2PA manifests name the author and the rights holder.
    {"JUMBF", "all"},
};

// "-all=" keeps the IFD0 of a TIFF-based file, where the image data hangs; its descriptive tags
// go one by one. The colour profile and the orientation are put back from the photo itself, so
// the copy shows the picture as the original does. The camera's make and model go only in a
// second run, once nothing else stays: without them ExifTool no longer reads a raw file's maker
// notes, which would hide them from the read-back instead of removing them.
const std::vector<std::string> kEverythingArguments = {
    "-all=",
    "-tagsFromFile",
    "@",
    "-ICC_Profile",
    "-Orientation",
    "-IFD0:ImageDescription=",
    "-IFD0:Software=",
    "-IFD0:ModifyDate=",
    "-IFD0:Artist=",
    "-IFD0:Copyright=",
    "-IFD0:HostComputer=",
    "-IFD0:DocumentName=",
    "-IFD0:PageName=",
    "-IFD0:PageNumber=",
    "-IFD0:XPTitle=",
    "-IFD0:XPComment=",
    "-IFD0:XPAuthor=",
    "-IFD0:XPKeywords=",
    "-IFD0:XPSubject=",
    "-IFD0:Rating=",
    "-IFD0:RatingPercent=",
    "-Photoshop:CopyrightFlag=",
    "-Photoshop:URL=",
};

const char* label(Kind kind) {
  switch (kind) {
    case Kind::kSerialNumbers: return "serial numbers";
    case Kind::kGps: return "GPS data";
    case Kind::kPlaceNames: return "place names";
    case Kind::kKeywordsAndCredit: return "keywords and credit";
    case Kind::kOwnerName: return "the camera owner's name";
    case Kind::kMakerNotes: return "maker notes";
    case Kind::kThumbnail: return "a thumbnail with metadata of its own";
    case Kind::kDescriptive: return "other metadata";
  }
  return "";
}

bool any_asked(const StripOptionsInput& strip) {
  return strip.everything || strip.gps || strip.serial_numbers || strip.maker_notes || strip.keywords_and_credit;
}

bool asked(Kind kind, const StripOptionsInput& strip) {
  if (strip.everything) return true;
  switch (kind) {
    case Kind::kSerialNumbers:
    case Kind::kOwnerName: return strip.serial_numbers;
    case Kind::kGps:
    case Kind::kPlaceNames: return strip.gps;
    case Kind::kKeywordsAndCredit: return strip.keywords_and_credit;
    case Kind::kMakerNotes: return strip.maker_notes;
    case Kind::kThumbnail: return any_asked(strip);
    case Kind::kDescriptive: return false;
  }
  return false;
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

bool one_of(const std::string& name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// ASCII letters compared without regard to case, as ExifTool compares tag and group names.
bool same_letters(std::string_view a, std::string_view b) {
  auto folded = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return folded(x) == folded(y); });
}

bool starts_with_letters(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && same_letters(text.substr(0, prefix.size()), prefix);
}

bool ends_with_letters(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && same_letters(text.substr(text.size() - suffix.size()), suffix);
}

bool covers(const ListedTag& listed, const LeftoverTag& tag) {
  if (!listed.group.empty() && !same_letters(listed.group, tag.family0) && !same_letters(listed.group, tag.family1)) {
    return false;
  }
  const std::string_view name = listed.name;
  if (name == "all") return true;
  if (name.starts_with('*')) return ends_with_letters(tag.name, name.substr(1));
  if (name.ends_with('*')) return starts_with_letters(tag.name, name.substr(0, name.size() - 1));
  if (same_letters(tag.name, name)) return true;
  // A field of a structure: the structure's name and the field's, which begins with a capital.
  return listed.group.starts_with("XMP-") && tag.name.size() > name.size() && starts_with_letters(tag.name, name) &&
         tag.name[name.size()] >= 'A' && tag.name[name.size()] <= 'Z';
}

bool listed_in(const std::vector<ListedTag>& list, const LeftoverTag& tag) {
  return std::any_of(list.begin(), list.end(), [&](const ListedTag& listed) { return covers(listed, tag); });
}

std::vector<std::string> arguments_of(const std::vector<ListedTag>& list) {
  std::vector<std::string> args;
  for (const ListedTag& listed : list) {
    std::string arg = "-";
    if (!listed.group.empty()) arg += std::string(listed.group) + ":";
    args.push_back(arg + std::string(listed.name) + "=");
  }
  return args;
}

// A C2PA assertion copies tags of other standards into JSON ("Exif_GPSLatitude",
// "Photoshop_City"): the name after the standard's prefix.
std::string_view name_in_assertion(std::string_view name) {
  const size_t underscore = name.find('_');
  return underscore == std::string_view::npos ? name : name.substr(underscore + 1);
}

// A C2PA block that says where the photo was taken. ExifTool can't remove single tags of it: the
// whole block goes (see second_run_arguments).
bool is_location_in_c2pa(const LeftoverTag& tag) {
  if (tag.family0 != "JUMBF") return false;
  const std::string inner(name_in_assertion(tag.name));
  // Each listed name, in whichever standard the assertion took it from.
  auto any_name = [&](const std::vector<ListedTag>& list) {
    return std::any_of(list.begin(), list.end(), [&](const ListedTag& listed) {
      return listed.name != "all" && covers(listed, LeftoverTag{"", std::string(listed.group), inner});
    });
  };
  return any_name(kPositionTags) || any_name(kPlaceTags);
}

// Tags of the base EXIF that describe how the image data is laid out, not the photo.
bool is_image_structure(const std::string& name) {
  return one_of(name, {"SubfileType", "OldSubfileType", "ImageWidth", "ImageHeight", "BitsPerSample",
                       "Compression", "PhotometricInterpretation", "Thresholding", "CellWidth", "CellLength",
                       "FillOrder", "StripOffsets", "Orientation", "SamplesPerPixel", "RowsPerStrip",
                       "StripByteCounts", "MinSampleValue", "MaxSampleValue", "XResolution", "YResolution",
                       "PlanarConfiguration", "ResolutionUnit", "Predictor", "ColorMap", "TileWidth",
                       "TileLength", "TileOffsets", "TileByteCounts", "ExtraSamples", "SampleFormat",
                       "JPEGTables", "YCbCrCoefficients", "YCbCrSubSampling", "YCbCrPositioning",
                       "ReferenceBlackWhite", "WhitePoint", "PrimaryChromaticities", "TransferFunction",
                       "InkSet", "ThumbnailOffset", "ThumbnailLength", "ExifByteOrder"});
}

// A tag whose name says it describes the photo, its maker, its place or its time, in families
// that otherwise hold the file's structure (PNG, Photoshop, QuickTime, ...).
bool has_descriptive_name(const std::string& name) {
  const std::string n = lower(name);
  for (const char* word : {"date", "creationtime", "make", "model", "software", "description", "caption",
                           "title", "comment", "author", "artist", "creator", "copyright", "owner", "keyword",
                           "serial", "gps", "city", "country", "location", "headline", "rights", "credit"}) {
    if (n.find(word) != std::string::npos) return true;
  }
  return false;
}

bool is_descriptive(const LeftoverTag& tag) {
  if (tag.family0 == "XMP" || tag.family0 == "IPTC" || tag.family0 == "MakerNotes" || tag.family0 == "JUMBF") {
    return true;
  }
  if (tag.family0 == "EXIF") return !is_image_structure(tag.name);
  // A colour profile's dates and names are the profile's, not the photo's.
  if (tag.family0 == "ICC_Profile") return false;
  return has_descriptive_name(tag.name);
}

TagRole role_of(const LeftoverTag& tag) {
  TagName name;
  name.family0 = tag.family0;
  name.family1 = tag.family1;
  name.document = tag.document;
  name.name = tag.name;
  return tag_role(name);
}

// A tag of a group by its role (tag_roles.h), wherever it lives and whatever the lists say: a
// keyword in another program's namespace, a latitude in a namespace nobody listed, a PNG text
// chunk. The families that hold a camera's or a format's own records (maker notes, a Kodak
// MetaIFD, QuickTime atoms) are left to the lists: ExifTool can't remove their tags one by one,
// and their names say less than they seem (a "HomeTownCity" is a time zone's, a "FilmCategory" no
// keyword). A C2PA block is judged whole.
bool fits_by_role(Kind kind, const LeftoverTag& tag) {
  if (tag.family0 != "XMP" && tag.family0 != "EXIF" && tag.family0 != "IPTC" && tag.family0 != "PNG") return false;
  const TagRole role = role_of(tag);
  switch (kind) {
    case Kind::kSerialNumbers: return role == TagRole::kSerial;
    case Kind::kGps: return role == TagRole::kLatitude || role == TagRole::kLongitude || role == TagRole::kPosition;
    case Kind::kPlaceNames: return role == TagRole::kPlace;
    case Kind::kKeywordsAndCredit:
      return role == TagRole::kKeywords || role == TagRole::kKeywordHierarchy || role == TagRole::kPeople ||
             role == TagRole::kCreator || role == TagRole::kCopyright;
    case Kind::kOwnerName: return role == TagRole::kOwner;
    default: return false;
  }
}

// A tag the strip lists name for a group.
bool fits_by_list(Kind kind, const LeftoverTag& tag) {
  if (tag.document == kThumbnailDocument) return kind == Kind::kThumbnail;
  switch (kind) {
    case Kind::kSerialNumbers: return listed_in(kSerialTags, tag);
    // The coordinates of a location structure are GPS data too.
    case Kind::kGps:
      return listed_in(kPositionTags, tag) || (listed_in(kPlaceTags, tag) && tag.name.find("GPS") != std::string::npos) ||
             is_location_in_c2pa(tag);
    case Kind::kPlaceNames: return listed_in(kPlaceTags, tag);
    // Keywords a camera keeps in its maker notes (the last ones typed in, for example) count too.
    case Kind::kKeywordsAndCredit:
      return listed_in(kCreditTags, tag) ||
             (tag.family0 == "MakerNotes" && tag.name.find("Keyword") != std::string::npos);
    case Kind::kOwnerName: return listed_in(kOwnerTags, tag);
    case Kind::kMakerNotes: return listed_in(kMakerNoteTags, tag);
    case Kind::kThumbnail: return false;
    case Kind::kDescriptive: return is_descriptive(tag);
  }
  return false;
}

bool fits(Kind kind, const LeftoverTag& tag) {
  if (tag.document == kThumbnailDocument) return kind == Kind::kThumbnail;
  return fits_by_list(kind, tag) || fits_by_role(kind, tag);
}

// The first requested group `tag` belongs to, if any.
std::optional<Kind> group_of(const LeftoverTag& tag, const StripOptionsInput& strip) {
  for (Kind kind : kKinds) {
    if (asked(kind, strip) && fits(kind, tag)) return kind;
  }
  return std::nullopt;
}

// A value that carries something: not an empty (or blank) text, not an empty list.
bool holds_something(const nlohmann::ordered_json& value) {
  if (value.is_string()) return !trim_white_space(value.get<std::string>()).empty();
  if (value.is_array()) {
    return std::any_of(value.begin(), value.end(), [](const nlohmann::ordered_json& v) { return holds_something(v); });
  }
  return !value.is_null();
}

// "A, B or C".
std::string joined_as_alternatives(const std::vector<std::string>& items) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? " or " : ", ";
    text += items[i];
  }
  return text;
}

// "EXIF:GPS:Doc2:GPSLatitude" (or, read without documents, "EXIF:GPS:GPSLatitude") as a tag. A
// group name equal to family 0 is left out by ExifTool ("IPTC:Main:City").
std::optional<LeftoverTag> parse_key(const std::string& key) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t colon = key.find(':', start);
    parts.push_back(key.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  if (parts.size() < 2) return std::nullopt;  // SourceFile
  LeftoverTag tag{parts.front(), parts.front(), parts.back()};
  std::vector<std::string> groups(parts.begin() + 1, parts.end() - 1);
  if (!groups.empty() && (groups.back() == kMainDocument || groups.back().starts_with("Doc"))) {
    tag.document = groups.back();
    groups.pop_back();
  }
  if (!groups.empty()) tag.family1 = groups.front();
  return tag;
}

void append_all(std::vector<std::string>& args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
}

// A HEIC, HEIF or AVIF file, by its name.
bool is_heif_name(std::string_view filename) {
  const size_t dot = filename.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string extension = lower(std::string(filename.substr(dot + 1)));
  return one_of(extension, {"heic", "heif", "hif", "avif"});
}

// The file type ExifTool gave `record` (read as read_whole reads), or "" when it gave none.
std::string file_type_of(const nlohmann::ordered_json& record) {
  for (const char* key : {"File:File:Main:FileType", "File:Main:FileType"}) {
    if (record.contains(key) && record[key].is_string()) return record[key].get<std::string>();
  }
  return "";
}

// Whether `record` is of a raw file.
bool is_raw_record(const nlohmann::ordered_json& record) {
  const std::string type = file_type_of(record);
  return !type.empty() && is_raw_file_type(type);
}

// An HDR gain map's own XMP describes how to show the picture, not the photo, and the toolkit
// that wrote a packet names a program, not anything of the photo.
bool describes_the_picture(const LeftoverTag& tag) {
  if (tag.family1 == "XMP-HDRGainMap" || tag.name == "XMPToolkit") return true;
  return tag.family0 == "XMP" && role_of(tag) == TagRole::kStructure;
}

// The group the lists put a tag in, whatever is stripped.
std::optional<Kind> listed_kind(const LeftoverTag& tag) {
  for (Kind kind : kKinds) {
    if (kind != Kind::kThumbnail && kind != Kind::kDescriptive && fits(kind, tag)) return kind;
  }
  return std::nullopt;
}

// The texts of a value: a text, each element of a list; numbers as ExifTool prints them.
void for_each_text(const nlohmann::ordered_json& value, const std::function<void(const std::string&)>& take) {
  if (value.is_array()) {
    for (const auto& element : value) for_each_text(element, take);
  } else if (value.is_string()) {
    const std::string text(trim_white_space(value.get<std::string>()));
    if (!text.empty()) take(text);
  } else if (value.is_number_integer() || value.is_number_unsigned()) {
    take(value.dump());
  }
}

std::optional<double> number_in(const nlohmann::ordered_json& value) {
  if (value.is_number()) return value.get<double>();
  if (!value.is_string()) return std::nullopt;
  const std::string text = value.get<std::string>();
  char* end = nullptr;
  const double number = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || trim_white_space(std::string_view(end)).size() > 0) return std::nullopt;
  return number;
}

// A text that names nothing: a number, a date or a version, a yes or no.
bool says_nothing(const std::string& text) {
  if (text.size() < 2) return true;
  if (text.find_first_not_of("0123456789 .,:+-/") == std::string::npos) return true;
  const std::string l = lower(text);
  return one_of(l, {"true", "false", "yes", "no", "unknown", "none", "n/a"});
}

// A serial number worth looking for: not a placeholder of one repeated character.
bool names_a_serial(const std::string& text) {
  return text.size() >= 3 && text.find_first_not_of(text.front()) != std::string::npos;
}

// The name of a tag that may hold a position, for numbers that say little by themselves.
bool may_hold_position(const std::string& name) {
  const std::string n = lower(name);
  for (const char* word : {"lat", "lon", "alt", "gps", "loc", "pos", "coord", "geo"}) {
    if (n.find(word) != std::string::npos) return true;
  }
  return false;
}

// Whole segments or namespaces that ExifTool removes by a group other than the tag's own.
std::optional<std::string> whole_segment_argument(const LeftoverTag& tag) {
  if (tag.family1 == "RMETA") return "-RMETA:all=";
  if (tag.family1 == "MediaJukebox") return "-APP9:all=";
  return std::nullopt;
}

}  // namespace

std::vector<std::string> strip_arguments(const StripOptionsInput& strip, std::string_view filename) {
  std::vector<std::string> args;
  if (strip.everything) {
    for (const std::string& arg : kEverythingArguments) {
      if (!is_heif_name(filename) || !arg.starts_with("-IFD0:")) args.push_back(arg);
    }
  } else {
    if (strip.gps) {
      append_all(args, kPositionArguments);
      append_all(args, arguments_of(kPlaceTags));
    }
    if (strip.serial_numbers) {
      append_all(args, arguments_of(kSerialTags));
      append_all(args, arguments_of(kOwnerTags));
    }
    if (strip.maker_notes) append_all(args, arguments_of(kMakerNoteTags));
    if (strip.keywords_and_credit) append_all(args, arguments_of(kCreditTags));
  }
  if (!args.empty()) args.insert(args.begin(), {"-overwrite_original", "-m"});
  return args;
}

std::vector<LeftoverTag> leftover_tags(const nlohmann::ordered_json& record, const StripOptionsInput& strip) {
  std::vector<LeftoverTag> left;
  if (!record.is_object()) return left;
  for (const auto& [key, value] : record.items()) {
    std::optional<LeftoverTag> tag = parse_key(key);
    if (!tag) continue;
    // The file system's facts and ExifTool's own notes are not metadata; a JPEG comment is.
    if (tag->family0 == "File" && tag->name != "Comment") continue;
    if (tag->family0 == "ExifTool" || tag->family0 == "Composite") continue;
    if (describes_the_picture(*tag)) continue;
    if (!holds_something(value) || !group_of(*tag, strip)) continue;
    left.push_back(std::move(*tag));
  }
  return left;
}

bool jpeg_carries_metadata(std::string_view jpeg) {
  // APP1 (EXIF, XMP), APP13 (Photoshop, IPTC) and COM hold metadata.
  return std::ranges::any_of(jpeg_segments(jpeg),
                             [](const JpegSegment& s) { return s.marker == 0xE1 || s.marker == 0xED || s.marker == 0xFE; });
}

namespace {

// The thumbnail IFD1 points to in an EXIF block (a TIFF structure), if its pointers stay inside.
std::optional<std::string_view> thumbnail_in_tiff(std::string_view tiff) {
  auto byte = [&](uint64_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(tiff[i])); };
  if (tiff.size() < 8) return std::nullopt;
  const bool little = tiff.starts_with("II");
  if (!little && !tiff.starts_with("MM")) return std::nullopt;
  auto u16 = [&](uint64_t at) -> std::optional<uint32_t> {
    if (at + 2 > tiff.size()) return std::nullopt;
    return little ? byte(at) | byte(at + 1) << 8 : byte(at) << 8 | byte(at + 1);
  };
  auto u32 = [&](uint64_t at) -> std::optional<uint32_t> {
    std::optional<uint32_t> low = u16(at + (little ? 0 : 2)), high = u16(at + (little ? 2 : 0));
    if (!low || !high) return std::nullopt;
    return *low | *high << 16;
  };
  const std::optional<uint32_t> ifd0 = u32(4);
  const std::optional<uint32_t> entries0 = ifd0 ? u16(*ifd0) : std::nullopt;
  const std::optional<uint32_t> ifd1 = entries0 ? u32(uint64_t{*ifd0} + 2 + 12 * uint64_t{*entries0}) : std::nullopt;
  if (!ifd1 || *ifd1 == 0) return std::nullopt;
  const std::optional<uint32_t> entries1 = u16(*ifd1);
  if (!entries1) return std::nullopt;
  std::optional<uint32_t> offset, length;
  for (uint64_t i = 0; i < *entries1; ++i) {
    const uint64_t entry = uint64_t{*ifd1} + 2 + 12 * i;
    const std::optional<uint32_t> tag = u16(entry), type = u16(entry + 2);
    if (!tag || !type) return std::nullopt;
    // A LONG, or a SHORT in the first half of the value field.
    const std::optional<uint32_t> value = *type == 3 ? u16(entry + 8) : *type == 4 ? u32(entry + 8) : std::nullopt;
    if (*tag == 0x0201) offset = value;
    if (*tag == 0x0202) length = value;
  }
  // A length of 0 is left to ExifTool, which then looks for the picture's end itself.
  if (!offset || !length || *length == 0 || uint64_t{*offset} + *length > tiff.size()) return std::nullopt;
  return tiff.substr(*offset, *length);
}

}  // namespace

std::optional<std::string_view> exif_thumbnail_of_jpeg(std::string_view file) {
  for (const JpegSegment& segment : jpeg_segments(file)) {
    // The first EXIF block is the one ExifTool reads.
    if (segment.whole && segment.marker == 0xE1 && segment.data.starts_with(std::string_view("Exif\0\0", 6))) {
      return thumbnail_in_tiff(segment.data.substr(6));
    }
  }
  return std::nullopt;
}

std::string leftover_message(const std::vector<LeftoverTag>& left, const StripOptionsInput& strip) {
  std::vector<std::string> groups;
  for (Kind kind : kKinds) {
    std::vector<std::string> names;
    for (const LeftoverTag& tag : left) {
      if (tag.by_value ? tag.group != label(kind) : group_of(tag, strip) != kind) continue;
      names.push_back((tag.embedded() && tag.document != kThumbnailDocument ? tag.document + ":" : "") +
                      tag.family1 + ":" + tag.name);
    }
    if (names.empty()) continue;
    std::string shown;
    for (size_t i = 0; i < std::min(names.size(), kNamedPerGroup); ++i) shown += (i ? ", " : "") + names[i];
    if (names.size() > kNamedPerGroup) shown += " and " + std::to_string(names.size() - kNamedPerGroup) + " more";
    groups.push_back(std::string(label(kind)) + " (" + shown + ")");
  }

  const bool whole_maker_notes = strip.everything || strip.maker_notes;
  bool single_maker_tags = false, maker_notes = false, base_exif = false, other = false, embedded = false;
  for (const LeftoverTag& tag : left) {
    if (tag.embedded()) {
      embedded = true;
    } else if (tag.family0 == "MakerNotes") {
      (whole_maker_notes ? maker_notes : single_maker_tags) = true;
    } else if (tag.family0 == "EXIF") {
      base_exif = true;
    } else {
      other = true;
    }
  }
  // "single maker-note tags, nor the maker notes or the base EXIF of this kind of file"
  std::vector<std::string> of_the_format;
  if (maker_notes) of_the_format.emplace_back("the maker notes");
  if (base_exif) of_the_format.emplace_back("the base EXIF");
  if (other) of_the_format.emplace_back("some other tags");
  if (embedded) of_the_format.emplace_back("the embedded pictures");
  std::string reason = single_maker_tags ? "single maker-note tags" : "";
  if (!of_the_format.empty()) {
    if (!reason.empty()) reason += ", nor ";
    reason += joined_as_alternatives(of_the_format) + " of this kind of file";
  }

  std::string text = "still in the copy: ";
  for (size_t i = 0; i < groups.size(); ++i) text += (i ? ", " : "") + groups[i];
  return text + "; ExifTool cannot remove " + reason;
}

bool strip_needs_values(const StripOptionsInput& strip) {
  return strip.everything || strip.gps || strip.serial_numbers || strip.keywords_and_credit;
}

StripValues strip_values(const nlohmann::ordered_json& original, const StripOptionsInput& strip) {
  StripValues values;
  if (!original.is_object()) return values;
  std::set<std::pair<std::string, std::string>> seen;  // (group, needle) already taken
  auto add = [&](Needle needle, Kind kind) {
    // "A1, B1" in a tag of another program holds the keywords A1 and B1.
    needle.any_part = needle.kind != Needle::Kind::kNumber;
    const std::string key = needle.kind == Needle::Kind::kNumber ? std::to_string(needle.number) : needle.text;
    if (!seen.insert({std::string(label(kind)) + std::to_string(int(needle.kind)), key}).second) return;
    values.needles.push_back(std::move(needle));
    values.groups.emplace_back(label(kind));
  };
  for (const auto& [key, value] : original.items()) {
    std::optional<LeftoverTag> tag = parse_key(key);
    if (!tag || tag->family0 == "File" || tag->family0 == "ExifTool" || tag->family0 == "Composite") continue;
    if (strip.everything && tag->family1 == "IFD0" && (tag->name == "Make" || tag->name == "Model")) {
      for_each_text(value, [&](const std::string& text) {
        if (text.size() >= 4) values.camera.push_back(text);
      });
    }
    // A C2PA manifest's own texts (its actions, its claim generator) are no one's name.
    if (tag->family0 == "JUMBF") continue;
    const std::optional<Kind> kind = listed_kind(*tag);
    if (!kind || !asked(*kind, strip)) continue;
    switch (*kind) {
      case Kind::kSerialNumbers:
        for_each_text(value, [&](const std::string& text) {
          if (!names_a_serial(text)) return;
          add(Needle::whole_text(text), *kind);
          if (text.size() >= 5) values.serials.push_back(text);
        });
        break;
      case Kind::kGps:
        if (tag->name.ends_with("Ref") || !may_hold_position(tag->name)) break;
        if (std::optional<double> number = number_in(value)) {
          // Within about ten metres, however the copy rounds it.
          if (*number != 0) add(Needle::number_near(*number, kCoordinateReach), *kind);
        }
        break;
      case Kind::kPlaceNames:
        for_each_text(value, [&](const std::string& text) {
          if (!says_nothing(text)) add(Needle::whole_text(text), *kind);
        });
        break;
      case Kind::kKeywordsAndCredit:
        if (tag->family1 == "XMP-xmpRights" && tag->name == "Marked") break;
        for_each_text(value, [&](const std::string& text) {
          if (says_nothing(text)) return;
          add(Needle::list_element(text), *kind);
          // The keyword a hierarchy ends in ("Places|Basel").
          const std::vector<std::string> parts = list_components(text);
          if (parts.size() > 1 && !says_nothing(parts.back())) add(Needle::list_element(parts.back()), *kind);
        });
        break;
      default:
        break;
    }
  }
  std::sort(values.serials.begin(), values.serials.end());
  values.serials.erase(std::unique(values.serials.begin(), values.serials.end()), values.serials.end());
  return values;
}

nlohmann::ordered_json read_whole(const std::string& file) {
  ProcessOutput out;
  try {
    // -ee reads the pictures after the first of an MPF file as documents of their own; composite
    // tags must stay on, since ExifTool finds those pictures through them. -u adds the tags
    // ExifTool has no name for.
    out = exiftool_read_command()
              .arg("-j").arg("-a").arg("-G0:1:3").arg("-ee").arg("-u").arg("-n")
              .arg(exiftool_path_arg(file))
              .output();
  } catch (const ProcessStartError& e) {
    throw Error("couldn't read the copy back: " + run_failure_message(e));
  }
  // In the file's order, so the message names the tags as ExifTool lists them.
  nlohmann::ordered_json records = nlohmann::ordered_json::parse(out.stdout_bytes, nullptr, false);
  if (!records.is_array() || records.empty() || !records.front().is_object()) {
    const std::string why = lossy_utf8(out.stderr_bytes);
    throw Error("couldn't read the copy back: " +
                std::string(why.empty() ? "no answer from exiftool" : trim_white_space(why)));
  }
  return std::move(records.front());
}

std::vector<LeftoverTag> tags_holding_values(const nlohmann::ordered_json& record, const StripOptionsInput& strip,
                                             const StripValues& values, const std::vector<LeftoverTag>& left) {
  std::vector<LeftoverTag> found;
  if (values.needles.empty()) return found;
  auto known = [&](const LeftoverTag& tag) {
    auto same = [&](const LeftoverTag& other) {
      return other.family0 == tag.family0 && other.family1 == tag.family1 && other.name == tag.name &&
             other.document == tag.document;
    };
    return std::any_of(left.begin(), left.end(), same) || std::any_of(found.begin(), found.end(), same);
  };
  for (const TagHit& hit : find_tag_values(record, values.needles)) {
    const Needle& needle = values.needles[hit.needle];
    LeftoverTag tag{hit.tag.family0, hit.tag.family1, hit.tag.name,
                    hit.tag.document.empty() ? std::string(kMainDocument) : hit.tag.document};
    if (tag.family0.empty()) tag.family0 = tag.family1;
    // A colour profile and a Photoshop file's own resources (its slices, named after the file)
    // describe the picture and the document, not the photo.
    if (tag.family0 == "ICC_Profile" || tag.family0 == "Photoshop" || describes_the_picture(tag)) continue;
    if (tag.family0 == "EXIF" && is_image_structure(tag.name)) continue;
    // What the picture needs, and the camera's and programs' names, hold no one's values.
    if (const TagRole role = role_of(tag); role == TagRole::kStructure || role == TagRole::kDevice) continue;
    // A tag the lists put in a group the user keeps stays: a keyword "Basel" is not a place.
    // (A C2PA block is listed with the credits, but holds copies of every group: it goes whole.)
    if (const std::optional<Kind> kind = listed_kind(tag); kind && !asked(*kind, strip) && tag.family0 != "JUMBF") {
      continue;
    }
    // A number is a position only where the tag's name says so (an aperture of 8.5 is no
    // longitude).
    if (needle.kind == Needle::Kind::kNumber && !may_hold_position(tag.name)) continue;
    if (known(tag)) continue;
    tag.by_value = true;
    tag.group = values.groups[hit.needle];
    found.push_back(std::move(tag));
  }
  return found;
}

ReadBack read_stripped_copy(const std::string& copy, const StripOptionsInput& strip, const StripValues& values) {
  const nlohmann::ordered_json record = read_whole(copy);
  ReadBack back;
  std::vector<LeftoverTag>& left = back.left;
  left = leftover_tags(record, strip);
  std::vector<LeftoverTag> by_value = tags_holding_values(record, strip, values, left);
  left.insert(left.end(), by_value.begin(), by_value.end());
  back.raw_file = is_raw_record(record);
  // A thumbnail with EXIF or XMP of its own can hold anything the main picture held; ExifTool
  // does not read inside it, so its bytes are looked at here.
  const std::string thumbnail_key = "EXIF:IFD1:" + std::string(kMainDocument) + ":ThumbnailImage";
  const bool thumbnail = any_asked(strip) && record.contains(thumbnail_key);
  // Serial numbers and a camera's name can sit where ExifTool doesn't read (a raw file's own
  // header): the bytes are searched too.
  const bool search_bytes = !values.serials.empty() || !values.camera.empty();
  // Only a JPEG's thumbnail is found in its bytes here; other files' go through ExifTool.
  const bool thumbnail_in_bytes = thumbnail && one_of(file_type_of(record), {"JPEG", "MPO"});
  std::string bytes;
  if (thumbnail_in_bytes || search_bytes) {
    try {
      bytes = read_regular_file(copy, Links::kRefuse);
    } catch (const Error& e) {
      throw Error(std::string("couldn't read the copy back: ") + e.what());
    }
  }
  if (thumbnail) {
    // A JPEG's thumbnail is found through its EXIF block; ExifTool finds it in other files.
    std::optional<std::string_view> found =
        thumbnail_in_bytes ? exif_thumbnail_of_jpeg(bytes) : std::optional<std::string_view>();
    ProcessOutput extracted;
    if (!found) {
      try {
        extracted = exiftool_command_inner().arg("-b").arg("-ThumbnailImage").arg(exiftool_path_arg(copy)).output();
      } catch (const ProcessStartError& e) {
        throw Error("couldn't read the copy back: " + run_failure_message(e));
      }
      found = extracted.stdout_bytes;
    }
    if (jpeg_carries_metadata(*found)) {
      left.push_back(LeftoverTag{"EXIF", "IFD1", "ThumbnailImage", kThumbnailDocument});
    }
  }
  if (search_bytes) {
    for (const std::string& serial : values.serials) {
      if (bytes.find(serial) != std::string::npos) back.serials_in_bytes.push_back(serial);
    }
    for (const std::string& name : values.camera) {
      if (bytes.find(name) != std::string::npos) back.kept_text.push_back("\"" + name + "\"");
    }
  }
  // A Photoshop file names the program that wrote it in a resource ExifTool keeps.
  if (strip.everything) {
    for (const auto& [key, value] : record.items()) {
      std::optional<LeftoverTag> tag = parse_key(key);
      if (tag && tag->family0 == "Photoshop" && one_of(tag->name, {"WriterName", "ReaderName"}) &&
          holds_something(value)) {
        back.kept_text.push_back(tag->family1 + ":" + tag->name);
      }
    }
  }
  return back;
}

std::string leftover_message(const ReadBack& back, const StripOptionsInput& strip) {
  std::string text;
  if (!back.left.empty()) text = leftover_message(back.left, strip);
  if (back.serials_in_bytes.empty()) return text;
  std::string serials;
  for (const std::string& serial : back.serials_in_bytes) serials += (serials.empty() ? "\"" : ", \"") + serial + "\"";
  const std::string bytes = "serial numbers in the file's own data (" + serials + ")";
  if (text.empty()) return "still in the copy: " + bytes + "; ExifTool cannot remove them from this kind of file";
  return text + "; also " + bytes;
}

std::string kept_text_warning(const std::vector<std::string>& kept) {
  std::string names;
  for (const std::string& item : kept) names += (names.empty() ? "" : ", ") + item;
  return "the copy keeps text ExifTool can't remove from this kind of file: " + names;
}

bool exiftool_writes(const std::string& family1, const std::string& name) {
  // Asking costs ExifTool a look through all of its tag tables: each group is asked once, and a
  // thread waits only for the groups it needs, never for another thread's question.
  static std::mutex mutex;
  static std::map<std::string, std::shared_future<std::set<std::string>>> writable;  // by group, lower case
  const std::string group = lower(family1);
  std::shared_future<std::set<std::string>> answer;
  std::promise<std::set<std::string>> asking;
  bool ask = false;
  {
    std::lock_guard<std::mutex> lock(mutex);
    auto found = writable.find(group);
    if (found == writable.end()) {
      found = writable.emplace(group, asking.get_future().share()).first;
      ask = true;
    }
    answer = found->second;
  }
  if (ask) {
    std::set<std::string> names;
    try {
      // "Writable XMP-pdf tags:\n  Author Copyright ...", or "[empty list]".
      ProcessOutput out = exiftool_command_inner().arg("-listw").arg("-" + family1 + ":all").output();
      std::istringstream lines(out.stdout_bytes);
      std::string line;
      std::getline(lines, line);
      std::string word;
      while (lines >> word) {
        if (word != "[empty" && word != "list]") names.insert(lower(word));
      }
    } catch (const ProcessStartError&) {
      // Not known: the namespace goes whole.
    } catch (...) {
      asking.set_exception(std::current_exception());
      throw;
    }
    asking.set_value(std::move(names));
  }
  return answer.get().count(lower(name)) > 0;
}

std::vector<std::string> second_run_arguments(const std::vector<LeftoverTag>& left, bool raw_file,
                                              WritableTag writable) {
  bool pictures = false, thumbnail = false, c2pa = false, camera = false, maker_notes = false;
  bool raw_exif = false;
  std::vector<std::string> single;
  auto add = [&](const std::string& arg) {
    if (std::find(single.begin(), single.end(), arg) == single.end()) single.push_back(arg);
  };
  for (const LeftoverTag& tag : left) {
    if (tag.document == kThumbnailDocument) {
      thumbnail = true;
    } else if (tag.family0 == "JUMBF") {
      c2pa = true;
    } else if (tag.embedded()) {
      pictures = true;
    } else if (tag.family0 == "MakerNotes") {
      maker_notes = true;  // single maker-note tags can't be removed
    } else if (tag.family1 == "IFD0" && (tag.name == "Make" || tag.name == "Model")) {
      camera = true;
    } else if (std::optional<std::string> segment = whole_segment_argument(tag)) {
      add(*segment);
    } else if ((tag.by_value && tag.family0 != "EXIF") || tag.family0 == "XMP") {
      // Found where no list looks (by value, or by its role): by its name, or, in an XMP
      // namespace where ExifTool knows no such tag, with the namespace whole. (Elsewhere a name
      // ExifTool can't write only makes it warn; the read-back then names the tag.)
      if (!tag.family1.starts_with("XMP-") || writable(tag.family1, tag.name)) {
        add("-" + tag.family1 + ":" + tag.name + "=");
      } else {
        add("-" + tag.family1 + ":all=");
      }
    } else if (raw_file) {
      raw_exif = true;  // a raw file's base EXIF holds its image: nothing more is removed from it
    } else {
      add("-" + tag.family1 + ":" + tag.name + "=");
    }
  }
  if (raw_exif) return {};
  std::vector<std::string> args;
  if (pictures) {
    // The MPF index goes with the pictures it points to, which sit after the main picture.
    args.insert(args.end(), {"-MPF:all=", "-Trailer:all="});
  }
  if (thumbnail) args.push_back("-ThumbnailImage=");
  if (c2pa) args.push_back("-JUMBF:all=");
  append_all(args, single);
  if (camera && !maker_notes) args.insert(args.end(), {"-IFD0:Make=", "-IFD0:Model="});
  if (!args.empty()) args.insert(args.begin(), {"-overwrite_original", "-m"});
  return args;
}

std::vector<std::string> by_value_arguments(const nlohmann::ordered_json& original, const StripOptionsInput& strip,
                                            const StripValues& values, WritableTag writable) {
  if (strip.everything || values.needles.empty()) return {};
  // What the strip's own lists name goes by them; a tag only its role puts in a stripped group
  // (a keyword in another program's namespace) holds its own value and goes here with the rest.
  std::vector<LeftoverTag> listed = leftover_tags(original, strip);
  std::erase_if(listed, [&](const LeftoverTag& tag) {
    return std::none_of(kKinds.begin(), kKinds.end(),
                        [&](Kind kind) { return asked(kind, strip) && fits_by_list(kind, tag); });
  });
  const std::vector<LeftoverTag> elsewhere = tags_holding_values(original, strip, values, listed);
  std::vector<std::string> args = second_run_arguments(elsewhere, is_raw_record(original), writable);
  // Without the options the strip's own arguments already carry.
  std::erase_if(args, [](const std::string& arg) { return arg == "-overwrite_original" || arg == "-m"; });
  return args;
}

}  // namespace phorvex
