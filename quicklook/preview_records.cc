/*
 * Parses the envelope into a JSON tree, then walks it into plain structs through small typed
 * readers that throw at the first value they cannot accept. Record keys pass through `required` or
 * `optional`, which share one lookup that treats null as absent, and then through a reader for
 * their type. A single pair of catches at the entry point turns a refusal at any depth into an
 * empty result, so callers never get a half-filled record.
 */
#include "quicklook/preview_records.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace phorvex::preview {
namespace {

using nlohmann::json;

// Carries no reason, because the throw only has to unwind to `decode_inspect_result`, which
// catches it.
struct Refused {};

const json* member(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

const json& required(const json& object, const char* key) {
  const json* value = member(object, key);
  if (!value) throw Refused{};
  return *value;
}

std::string text(const json& value) {
  if (!value.is_string()) throw Refused{};
  return value.get<std::string>();
}

double number(const json& value) {
  if (!value.is_number()) throw Refused{};
  return value.get<double>();
}

// The library tags a parsed integer without a minus sign as unsigned, and is_number_integer() is
// true for both tags, so the two are split here. 9223372036854775808 arrives unsigned, is one
// above the int64_t maximum and is refused instead of turning negative; 400.0 is a float and
// reaches the last throw.
int64_t integer(const json& value) {
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<int64_t>();
  if (value.is_number_unsigned()) {
    uint64_t u = value.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) throw Refused{};
    return static_cast<int64_t>(u);
  }
  throw Refused{};
}

uint64_t unsigned_integer(const json& value) {
  if (value.is_number_unsigned()) return value.get<uint64_t>();
  // The sign is tested before converting, since -1 read as uint64_t would become
  // 18446744073709551615.
  if (value.is_number_integer() && value.get<int64_t>() >= 0) return value.get<uint64_t>();
  throw Refused{};
}

bool flag(const json& value) {
  if (!value.is_boolean()) throw Refused{};
  return value.get<bool>();
}

// Only a missing or null key gives an empty optional; a present value that `read` rejects still
// throws, so bad data is not passed off as absent.
template <typename T, typename F>
std::optional<T> optional(const json& object, const char* key, F read) {
  const json* value = member(object, key);
  if (!value) return std::nullopt;
  return read(*value);
}

FocusPoint focus_point(const json& value) {
  if (!value.is_object()) throw Refused{};
  return FocusPoint{number(required(value, "x")), number(required(value, "y")),
                    number(required(value, "w")), number(required(value, "h"))};
}

MakerNotes maker_notes(const json& value) {
  if (!value.is_object()) throw Refused{};
  MakerNotes notes;
  notes.brand = optional<std::string>(value, "brand", text);
  const json& fields = required(value, "fields");
  if (!fields.is_array()) throw Refused{};
  for (const json& field : fields) {
    if (!field.is_object()) throw Refused{};
    notes.fields.push_back({text(required(field, "label")), text(required(field, "value"))});
  }
  notes.focus = optional<FocusPoint>(value, "focus", focus_point);
  return notes;
}

InspectedFile inspected_file(const json& o) {
  if (!o.is_object()) throw Refused{};
  InspectedFile f;
  f.path = text(required(o, "path"));
  f.filename = text(required(o, "filename"));
  f.extension = text(required(o, "extension"));
  f.file_size = optional<uint64_t>(o, "fileSize", unsigned_integer);
  f.make = optional<std::string>(o, "make", text);
  f.model = optional<std::string>(o, "model", text);
  f.lens = optional<std::string>(o, "lens", text);
  f.date_taken = optional<std::string>(o, "dateTaken", text);
  f.gps_lat = optional<double>(o, "gpsLat", number);
  f.gps_lon = optional<double>(o, "gpsLon", number);
  f.aperture = optional<double>(o, "aperture", number);
  f.shutter_speed = optional<double>(o, "shutterSpeed", number);
  f.iso = optional<int64_t>(o, "iso", integer);
  f.focal_length = optional<double>(o, "focalLength", number);
  f.width = optional<int64_t>(o, "width", integer);
  f.height = optional<int64_t>(o, "height", integer);
  f.orientation = integer(required(o, "orientation"));
  f.copyright = optional<std::string>(o, "copyright", text);
  f.artist = optional<std::string>(o, "artist", text);
  f.title = optional<std::string>(o, "title", text);
  f.caption = optional<std::string>(o, "caption", text);
  f.rating = optional<int64_t>(o, "rating", integer);
  f.color_label = optional<std::string>(o, "colorLabel", text);
  f.look_name = optional<std::string>(o, "lookName", text);
  f.has_serial_numbers = flag(required(o, "hasSerialNumbers"));
  const json& keywords = required(o, "keywords");
  if (!keywords.is_array()) throw Refused{};
  // An empty array is fine, but a null element is refused: `text` sees it directly, without the
  // null-as-absent lookup.
  for (const json& k : keywords) f.keywords.push_back(text(k));
  f.maker_notes = maker_notes(required(o, "makerNotes"));
  f.has_sidecar = flag(required(o, "hasSidecar"));
  return f;
}

}  // namespace

std::optional<InspectResult> decode_inspect_result(std::string_view text_in) {
  // The final false turns parse exceptions off, so malformed text comes back as a discarded value
  // that must be tested before use.
  json envelope = json::parse(text_in.begin(), text_in.end(), nullptr, false);
  if (envelope.is_discarded() || !envelope.is_object()) return std::nullopt;
  try {
    InspectResult result;
    // The two keys are read independently: `{}` leaves both members empty, and an envelope with
    // both keeps both.
    result.file = optional<InspectedFile>(envelope, "file", inspected_file);
    result.error = optional<std::string>(envelope, "error", text);
    return result;
  } catch (const Refused&) {
    return std::nullopt;
  } catch (const json::exception&) {
    return std::nullopt;
  }
}

}  // namespace phorvex::preview
