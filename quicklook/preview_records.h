// The preview plug-in's view of one inspected file, decoded from the core's JSON envelope
// ({"file": {...}} or {"error": "..."}). Decoding is strict: a required key that is missing or
// null, or any key of the wrong type (a fraction or an out-of-range number where an integer is
// expected, a negative file size), fails the whole envelope. Keys the plug-in does not show
// (shutterCount among them) are ignored.
// Plain values; thread-safe to copy and decode anywhere.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace phorvex::preview {

struct FocusPoint {
  double x = 0, y = 0, w = 0, h = 0;
  bool operator==(const FocusPoint&) const = default;
};

struct MakerNoteField {
  std::string label;
  std::string value;
  bool operator==(const MakerNoteField&) const = default;
};

struct MakerNotes {
  std::optional<std::string> brand;
  std::vector<MakerNoteField> fields;
  std::optional<FocusPoint> focus;
  bool operator==(const MakerNotes&) const = default;
};

struct InspectedFile {
  std::string path;
  std::string filename;
  std::string extension;
  std::optional<uint64_t> file_size;
  std::optional<std::string> make, model, lens, date_taken;
  std::optional<double> gps_lat, gps_lon, aperture, shutter_speed;
  std::optional<int64_t> iso;
  std::optional<double> focal_length;
  std::optional<int64_t> width, height;
  int64_t orientation = 1;
  std::optional<std::string> copyright, artist, title, caption;
  std::optional<int64_t> rating;
  std::optional<std::string> color_label, look_name;
  bool has_serial_numbers = false;
  std::vector<std::string> keywords;
  MakerNotes maker_notes;
  bool has_sidecar = false;
};

struct InspectResult {
  std::optional<InspectedFile> file;
  std::optional<std::string> error;
};

// A failure shown to the user unchanged.
struct ReadError {
  std::string message;
};

// The envelope decoded, or none when it is not JSON or breaks the rules above.
std::optional<InspectResult> decode_inspect_result(std::string_view json);

}  // namespace phorvex::preview
