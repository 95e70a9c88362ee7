#include "app/src/exiftool/exif_data.h"

#include <cctype>

#include "app/src/core/content_digest.h"
#include "app/src/core/unicode_text.h"
#include "app/src/exiftool/field_tags.h"
#include "app/src/exiftool/tag_map.h"
#include "app/src/makernotes/brand.h"

namespace phorvex {

namespace {

using Size = std::pair<int64_t, int64_t>;

// Numbers: any finite JSON number.
std::optional<double> number(const TagMap& map, std::string_view key) {
  const ExifValue* v = tag(map, key);
  return v ? v->finite_number() : std::nullopt;
}

std::optional<double> positive(std::optional<double> v) {
  if (v && *v > 0) return v;
  return std::nullopt;
}

// "X, else Y": Y only when X is missing from the map.
std::optional<double> positive_number_else(const TagMap& map, std::string_view x, std::string_view y) {
  return positive(number(map, tag(map, x) ? x : y));
}

std::optional<int64_t> integer(const TagMap& map, std::string_view key) {
  const ExifValue* v = tag(map, key);
  return v ? v->integer_value() : std::nullopt;
}

std::optional<int64_t> positive_integer(const TagMap& map, std::string_view key) {
  auto v = integer(map, key);
  if (v && *v > 0) return v;
  return std::nullopt;
}

// Width times height as a float, without overflow.
double area(const Size& s) {
  return static_cast<double>(static_cast<__int128>(s.first) * static_cast<__int128>(s.second));
}

std::optional<Size> raw_size(const TagMap& map, const std::optional<std::string>& brand,
                             const std::optional<Size>& s, const std::optional<Size>& e) {
  if (auto v = last_two(map, "DefaultCropSize")) return v;
  if (auto v = last_two(map, "RawImageCroppedSize")) return v;
  if (auto v = pair(map, "CroppedImageWidth", "CroppedImageHeight")) return v;
  if (brand == "Nikon") {
    if (auto v = last_two(map, "CropArea")) return v;
  }
  if (brand == "Olympus") {
    if (auto v = pair(map, "CropWidth", "CropHeight")) return v;
  }
  if (e && s) return 0.8 * area(*s) <= area(*e) ? e : s;
  if (s) return s;
  if (e) return e;
  return pair(map, "ImageWidth", "ImageHeight");
}

std::optional<Size> dimensions(const TagMap& map, const std::optional<std::string>& brand) {
  std::optional<Size> s = last_two(map, "ImageSize");
  std::optional<Size> e = pair(map, "ExifImageWidth", "ExifImageHeight");
  std::optional<std::string> file_type = get_str(map, {"FileType"});
  if (file_type && is_raw_file_type(*file_type)) return raw_size(map, brand, s, e);
  if (s) return s;
  if (auto v = pair(map, "ImageWidth", "ImageHeight")) return v;
  return e;
}

bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// "2021-07-04T12:30:00+02:00" -> "2021:07:04 12:30:00"; anything else stays as it is.
std::string rewrite_dashed_date(const std::string& text) {
  if (text.size() < 19 || text[4] != '-' || text[7] != '-') return text;
  bool splits_character = static_cast<unsigned char>(text[10]) >= 0x80 || is_continuation_byte(text[11]) ||
                          (text.size() > 19 && is_continuation_byte(text[19]));
  if (splits_character) return text;
  std::string date = text.substr(0, 19);
  date[4] = ':';
  date[7] = ':';
  date[10] = ' ';
  return date;
}

std::optional<int64_t> shutter_count(const TagMap& map, const std::optional<std::string>& brand) {
  if (brand == "Canon" || brand == "Nikon" || brand == "Sony" || brand == "Ricoh/Pentax") {
    return positive_integer(map, "ShutterCount");
  }
  if (brand == "Fujifilm") return positive_integer(map, "ImageCount");
  return std::nullopt;
}

const std::vector<std::string_view>& read_tags(std::string_view key) { return field_tags_of(key)->read; }

// A credit under the first of the field's tags present: a text, or a list of them (MWG Creator,
// XMP-dc:Creator) joined the way EXIF keeps several names in one text ("A; B").
std::optional<std::string> credit(const TagMap& map, std::string_view key) {
  for (std::string_view name : read_tags(key)) {
    const ExifValue* v = tag(map, name);
    if (!v) continue;
    if (!v->is_array()) return v->original_text();
    std::string joined;
    for (const ExifValue& item : v->items()) {
      std::optional<std::string> text = item.original_text();
      if (!text) continue;
      joined += (joined.empty() ? "" : "; ") + *text;
    }
    return joined;
  }
  return std::nullopt;
}

// The ISO speed. A camera that picks the speed itself may leave ExifTool a computed ISO that is
// not a whole number (Canon's AutoISO of 108.34 gives 109.05); the speed the camera recorded in
// EXIF then stands.
std::optional<int64_t> iso_speed(const TagMap& map, const ExifValue& record) {
  if (std::optional<int64_t> iso = positive_integer(map, "ISO")) return iso;
  const ExifValue* computed = tag(map, "ISO");
  if (!computed || !computed->is_number()) return std::nullopt;
  const ExifValue* exif = record.find("EXIF");
  const ExifValue* recorded = exif && exif->is_object() ? exif->find("ISO") : nullptr;
  std::optional<int64_t> iso = recorded ? recorded->integer_value() : std::nullopt;
  if (iso && *iso > 0) return iso;
  return std::nullopt;
}

// What cameras write into ImageDescription when the user wrote nothing: their own name, or only
// blanks, padded with blanks. Such a text is not a caption. (An empty text is: a sidecar holds
// one where the user cleared the photo's caption.)
bool is_camera_boilerplate(std::string_view text) {
  static constexpr std::string_view kBoilerplate[] = {
      "OLYMPUS DIGITAL CAMERA", "KONICA MINOLTA DIGITAL CAMERA", "MINOLTA DIGITAL CAMERA",
      "SONY DSC", "DIGITAL CAMERA", "SAMSUNG DIGITAL CAMERA", "SAMSUNG CAMERA PICTURES",
      "LEICA DIGITAL CAMERA", "PENTAX DIGITAL CAMERA", "PENTAX IMAGE", "KODAK DIGITAL STILL CAMERA",
      "CASIO QV DIGITAL", "SANYO DIGITAL CAMERA", "EXIF_JPEG_PICTURE", "DCIM", "DEFAULT",
  };
  if (text.empty()) return false;
  const std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty()) return true;
  for (std::string_view b : kBoilerplate) {
    if (b.size() != trimmed.size()) continue;
    bool same = true;
    for (size_t i = 0; i < b.size() && same; ++i) {
      same = std::toupper(static_cast<unsigned char>(trimmed[i])) == static_cast<unsigned char>(b[i]);
    }
    if (same) return true;
  }
  return false;
}

// The file system's facts that ExifTool reports in the "File" group (its name, folder, times,
// permissions, owner, links): they change without the content.
bool is_file_system_fact(std::string_view tag) {
  if (tag == "Directory") return true;
  return tag.starts_with("File") && tag != "FileType" && tag != "FileTypeExtension" && tag != "FileSize";
}

// The record as compact canonical JSON, and the digest of what the file holds: the record without
// its path and the file system's facts.
void write_record(const ExifValue& record, ExifData& d) {
  if (!record.is_object()) {
    d.raw_exif_json = canonical_json(record);
    return;
  }
  ContentDigest digest;
  std::string json = "{";
  for (const auto& [name, value] : record.members()) {
    const std::string key = canonical_json(ExifValue::text(name));
    const std::string member = key + ":" + canonical_json(value);
    if (json.size() > 1) json += ",";
    json += member;
    if (name == "SourceFile") continue;
    if ((name == "File" || name == "System") && value.is_object()) {
      ExifValue content = value;
      std::erase_if(content.members(), [](const auto& tag) { return is_file_system_fact(tag.first); });
      digest.add(key + ":" + canonical_json(content));
    } else {
      digest.add(member);
    }
    digest.add(std::string_view("\0", 1));
  }
  json += "}";
  d.raw_exif_json = std::move(json);
  d.content_digest = digest.hex();
}

}  // namespace

bool is_raw_file_type(std::string_view file_type) {
  static constexpr std::string_view kRaw[] = {"RAF", "ARW", "SR2", "NEF", "NRW", "CR2", "CR3",
                                               "CRW", "DNG", "ORF", "RW2", "RWL", "PEF", "X3F",
                                               "SRW", "IIQ", "3FR", "FFF", "MRW", "GPR"};
  std::string upper(file_type);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (std::string_view r : kRaw) {
    if (upper == r) return true;
  }
  return false;
}

std::optional<std::string> normalize_look_name(std::string_view text) {
  std::string_view t = trim_white_space(text);
  if (t.empty()) return std::nullopt;
  if (t.front() == 'F' && t.find('/') != std::string_view::npos) {
    size_t open = t.rfind('('), close = t.rfind(')');
    if (open != std::string_view::npos && close != std::string_view::npos && open < close) {
      std::string_view inner = trim_white_space(t.substr(open + 1, close - open - 1));
      if (!inner.empty()) return std::string(inner);
    }
  }
  std::string_view head = trim_white_space(t.substr(0, t.find(';')));
  if (head.empty()) return std::nullopt;
  return std::string(head);
}

ExifData build_exif_data(const ExifValue& record) {
  TagMap map = flatten_groups(record);
  ExifData d;
  d.make = get_str(map, {"Make"});
  d.model = get_str(map, {"Model"});
  // Under -n a lens printed as a number is a raw lens code, not a name: the lens run repairs it.
  d.lens = get_text(map, read_tags("lens"));
  // The date taken comes from the tags themselves first: the MWG date composites would bring
  // sub-seconds and time zones into it. Only a file without them takes MWG's DateTimeOriginal
  // (IPTC DateCreated and TimeCreated, XMP-photoshop:DateCreated).
  const TagMap dates = flatten_groups(record, {"DateTimeOriginal", "CreateDate", "ModifyDate"});
  std::optional<std::string> date = get_str(dates, read_tags("dateTaken"));
  if (!date) date = get_str(map, {"DateTimeOriginal"});
  if (date) d.date_taken = rewrite_dashed_date(*date);
  d.gps_lat = number(map, "GPSLatitude");
  d.gps_lon = number(map, "GPSLongitude");
  d.aperture = positive_number_else(map, "FNumber", "Aperture");
  d.shutter_speed = positive_number_else(map, "ExposureTime", "ShutterSpeedValue");
  d.iso = iso_speed(map, record);
  d.focal_length = positive(number(map, "FocalLength"));
  d.orientation = integer(map, "Orientation");
  // Read with the MWG module, "Copyright", "Creator" and "Description" are its composites: the
  // field from EXIF, IPTC or XMP, whichever the file holds.
  d.copyright = credit(map, "copyright");
  d.artist = credit(map, "artist");
  d.title = get_str(map, read_tags("title"));
  d.caption = get_str(map, read_tags("caption"));
  if (d.caption && is_camera_boilerplate(*d.caption)) d.caption.reset();
  d.rating = integer(map, "Rating");
  d.color_label = get_str(map, read_tags("colorLabel"));
  if (auto look = get_str(map, {"PhorvexCameraLook"})) d.look_name = normalize_look_name(*look);
  if (auto serial = get_str(map, {"SerialNumber", "CameraSerialNumber", "LensSerialNumber",
                                  "InternalSerialNumber"})) {
    d.has_serial_numbers = !trim_white_space(*serial).empty();
  }

  std::optional<std::string> brand = brand_for(d.make);
  if (auto size = dimensions(map, brand)) {
    bool swapped = d.orientation && *d.orientation >= 5 && *d.orientation <= 8;
    d.width = swapped ? size->second : size->first;
    d.height = swapped ? size->first : size->second;
  }
  d.shutter_count = shutter_count(map, brand);
  write_record(record, d);
  return d;
}

}  // namespace phorvex
