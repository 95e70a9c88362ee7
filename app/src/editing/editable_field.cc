/*
 * Holds the constant table of editable fields and turns typed text into the value stored for one
 * of them. parse_field_value looks up the key, trims the text once and hands it to the parser for
 * that key, which returns a typed value or throws Error with the message for the user. Decimal
 * numbers go through finite_number and whole ones through whole_number, so their refusals are
 * alike across fields. The place of the empty-text test matters: ISO, aperture, focal length and
 * shutter speed are dispatched before it and refuse an empty text, while the fields after it are
 * cleared to null.
 */
#include "app/src/editing/editable_field.h"

#include <array>
#include <cmath>

#include "app/platform/user_messages.h"
#include "app/src/core/error.h"
#include "app/src/core/number_text.h"
#include "app/src/core/unicode_text.h"
#include "app/src/exiftool/exif_datetime.h"

namespace phorvex {

namespace {

// editable_fields() hands this array out as it stands, so its order is the order callers see. A
// new row needs the array size raised and, unless it holds plain text, its own branch in
// parse_field_value; without one it is stored as trimmed text.
constexpr std::array<EditableField, 14> kFields = {{
    {"lens", "lens", "LensModel"},
    {"focalLength", "focal_length", "FocalLength"},
    {"aperture", "aperture", "FNumber"},
    {"shutterSpeed", "shutter_speed", "ExposureTime"},
    {"iso", "iso", "ISO"},
    {"copyright", "copyright", "Copyright"},
    {"artist", "artist", "Artist"},
    {"gpsLat", "gps_lat", "GPSLatitude"},
    {"gpsLon", "gps_lon", "GPSLongitude"},
    {"dateTaken", "date_taken", "DateTimeOriginal"},
    {"title", "title", "Title"},
    {"caption", "caption", "Description"},
    {"rating", "rating", "Rating"},
    {"colorLabel", "color_label", "Label"},
}};

std::string quoted(std::string_view text) { return "\"" + echoed(text) + "\""; }

// A decimal number as the text-to-double conversion reads it. Infinite and not-a-number values
// (including overflowing ones such as "1e400") are refused: they can never be a real measurement.
std::optional<double> finite_number(std::string_view text) {
  auto value = parse_double(text);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

// An optional single sign followed by digits 0-9 and nothing else, fitting 64 bits.
std::optional<int64_t> whole_number(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  // A lone sign has to stop here, because the loop below would accept an empty run of digits.
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // The sign is passed on with the digits. What remains to be refused is a value outside 64 bits,
  // such as 12345678901234567890.
  auto value = parse_int64(text);
  if (!value) return std::nullopt;
  return static_cast<int64_t>(*value);
}

// Removes every leading repetition, so "f/f/4" becomes "4". The prefix must not be empty: an empty
// one matches forever.
std::string_view strip_prefixes(std::string_view text, std::string_view prefix) {
  while (text.substr(0, prefix.size()) == prefix) text.remove_prefix(prefix.size());
  return text;
}

// The result is in seconds, from a decimal or a fraction: "1/250 s" loses its "s" and the space,
// then gives 1 / 250 = 0.004.
double parse_shutter_speed(std::string_view v) {
  // Built before the suffix is cut off, so the message quotes the text with its "s".
  std::string invalid = "Invalid shutter speed " + quoted(v);
  std::string_view s = v;
  while (!s.empty() && (s.back() == 's' || s.back() == 'S')) s.remove_suffix(1);
  s = trim_white_space(s);
  double value = 0;
  // Only the first slash splits the text. "1/250/2" leaves "250/2" as the denominator, which is
  // not a number and is refused.
  auto slash = s.find('/');
  if (slash != std::string_view::npos) {
    auto numerator = finite_number(trim_white_space(s.substr(0, slash)));
    if (!numerator) throw Error(invalid);
    auto denominator = finite_number(trim_white_space(s.substr(slash + 1)));
    if (!denominator) throw Error(invalid);
    // This also catches "-0" and denominators too small for a double, since both compare equal to
    // zero.
    if (*denominator == 0) throw Error("Shutter speed denominator can't be zero");
    value = *numerator / *denominator;
    // Two finite parts can still overflow when divided, as in 1e300/1e-300.
    if (!std::isfinite(value)) throw Error(invalid);
  } else {
    auto number = finite_number(s);
    if (!number) throw Error(invalid);
    value = *number;
  }
  if (!(value > 0)) throw Error("Shutter speed must be positive");
  return value;
}

ParsedFieldValue parse_color_label(std::string_view v) {
  static constexpr std::array<std::pair<const char*, const char*>, 5> kLabels = {{
      {"red", "Red"}, {"yellow", "Yellow"}, {"green", "Green"}, {"blue", "Blue"},
      {"purple", "Purple"},
  }};
  // Matching ignores case, but the stored text is the table's spelling: "PURPLE" becomes "Purple".
  std::string lower = unicode_lower(v);
  for (const auto& [name, stored] : kLabels) {
    if (lower == name) return std::string(stored);
  }
  throw Error("Color label must be one of Red, Yellow, Green, Blue, Purple, got " + quoted(v));
}

ParsedFieldValue parse_iso(std::string_view v) {
  auto value = whole_number(v);
  if (!value) throw Error("ISO must be a whole number, got " + quoted(v));
  if (*value < 1) throw Error("ISO must be positive");
  return *value;
}

ParsedFieldValue parse_rating(std::string_view v) {
  auto value = whole_number(v);
  if (!value) throw Error("Rating must be a whole number, got " + quoted(v));
  // Zero is a rating of its own; clearing a rating is done with an empty text, which never reaches
  // this function.
  if (*value < 0 || *value > 5) throw Error("Rating must be between 0 and 5");
  return *value;
}

ParsedFieldValue parse_date_taken(std::string_view v) {
  try {
    // Called only for its exception. The parsed date is dropped and the text itself is stored.
    parse_exif_datetime(v);
  } catch (const DateParseError&) {
    throw Error("Date must look like \"YYYY:MM:DD HH:MM:SS\", got " + quoted(v));
  }
  return std::string(v);
}

}  // namespace

std::span<const EditableField> editable_fields() { return kFields; }

// The reference points into the constant table, so it stays valid for the whole run.
const EditableField& editable_field(std::string_view key) {
  for (const auto& field : kFields) {
    if (key == field.key) return field;
  }
  throw Error("Unknown editable field: " + echoed(key));
}

double parse_positive_number(std::string_view text, std::optional<std::string_view> unit,
                             std::string_view label) {
  std::string_view t = trim_white_space(text);
  // The unit is compared with its case: "50 mm" is cut to "50", while "50MM" stays whole and fails
  // as a number.
  if (unit && t.size() >= unit->size() && t.substr(t.size() - unit->size()) == *unit) {
    t = trim_white_space(t.substr(0, t.size() - unit->size()));
  }
  auto value = finite_number(t);
  if (!value) throw Error(std::string(label) + " must be a number, got " + quoted(text));
  if (!(*value > 0)) throw Error(std::string(label) + " must be positive");
  return *value;
}

double parse_number_in_range(std::string_view text, std::string_view label, double minimum,
                             double maximum) {
  auto value = finite_number(text);
  if (!value) throw Error(std::string(label) + " must be a number, got " + quoted(text));
  // Both ends are allowed, so a latitude of exactly 90 passes.
  if (!(*value >= minimum && *value <= maximum)) {
    throw Error(std::string(label) + " must be between " + plain_number_text(minimum) + " and " +
                plain_number_text(maximum));
  }
  return *value;
}

namespace {

// A title or caption keeps its line breaks, each as one "\n": a carriage return written into XMP
// as it is reads back differently in different programs.
std::string with_newline_line_ends(std::string_view v) {
  std::string out;
  out.reserve(v.size());
  // A "\r" before "\n" is dropped and the "\n" copied on the next turn; any other "\r" becomes
  // "\n". So "a\r\r\nb" gives "a\n\nb".
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] != '\r') {
      out.push_back(v[i]);
    } else if (i + 1 >= v.size() || v[i + 1] != '\n') {
      out.push_back('\n');
    }
  }
  return out;
}

}  // namespace

ParsedFieldValue parse_field_value(std::string_view key, std::string_view raw) {
  const EditableField& field = editable_field(key);
  std::string_view v = trim_white_space(raw);
  std::string_view k = field.key;
  if (k == "iso") return parse_iso(v);
  if (k == "aperture") {
    // The lower-case prefix goes first, then the upper-case one. "f/F/4" is therefore read as 4,
    // but "F/f/4" leaves "f/4" and is refused.
    return parse_positive_number(strip_prefixes(strip_prefixes(v, "f/"), "F/"), std::nullopt,
                                 "Aperture");
  }
  if (k == "focalLength") return parse_positive_number(v, "mm", "Focal length");
  if (k == "shutterSpeed") return parse_shutter_speed(v);
  // Every other field is cleared by an empty text.
  if (v.empty()) return std::monostate{};
  if (k == "rating") return parse_rating(v);
  if (k == "gpsLat") return parse_number_in_range(v, "Latitude", -90, 90);
  if (k == "gpsLon") return parse_number_in_range(v, "Longitude", -180, 180);
  if (k == "dateTaken") return parse_date_taken(v);
  if (k == "colorLabel") return parse_color_label(v);
  if (k == "title" || k == "caption") return with_newline_line_ends(v);
  return std::string(v);  // lens, copyright, artist
}

}  // namespace phorvex
