// ExifData: one file's metadata normalised from a grouped ExifTool record (read with -j -g -n):
// the source of catalog rows and of the Inspector's summary. build_exif_data holds the rules that
// pick each field's tag, validate numbers, normalise dates and find a raw file's real pixel size.
// Pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/src/exiftool/exif_json.h"

namespace phorvex {

struct ExifData {
  std::optional<std::string> make;
  std::optional<std::string> model;
  std::optional<std::string> lens;
  std::optional<std::string> date_taken;
  std::optional<double> gps_lat;
  std::optional<double> gps_lon;
  std::optional<double> aperture;
  std::optional<double> shutter_speed;
  std::optional<int64_t> iso;
  std::optional<double> focal_length;
  std::optional<int64_t> width;
  std::optional<int64_t> height;
  std::optional<int64_t> orientation;
  std::optional<std::string> copyright;
  std::optional<std::string> artist;
  std::optional<std::string> title;
  std::optional<std::string> caption;
  std::optional<int64_t> rating;
  std::optional<std::string> color_label;
  std::optional<int64_t> shutter_count;
  std::optional<std::string> look_name;
  bool has_serial_numbers = false;
  // The whole record as compact canonical JSON.
  std::string raw_exif_json;
  // The digest (content_digest.h) of the record without the file system's facts: what the file
  // holds, as far as metadata goes. Empty for a record that isn't an object.
  std::string content_digest;

  bool operator==(const ExifData&) const = default;
};

// Never fails: a record that isn't an object gives an ExifData without fields.
ExifData build_exif_data(const ExifValue& record);

// Cleans a camera look name: "F2/Fujichrome (Velvia)" -> "Velvia", "Standard; Sharpness +1" ->
// "Standard"; blank -> none.
std::optional<std::string> normalize_look_name(std::string_view text);

// True for the 20 raw FileType values (any letter case).
bool is_raw_file_type(std::string_view file_type);

}  // namespace phorvex
