/*
 * Turns a photo's maker notes into labelled settings and a focus box. read_maker_notes maps the
 * make to a brand, checks the file, runs ExifTool and parses its JSON; the first record goes to
 * maker_notes_from_record, which walks the brand's table, formats the values it finds and asks
 * extract_focus for the box. maker_note_json then gives the result its JSON form. The state shared
 * between calls here is the constant tables, built on first use.
 */
#include "app/src/makernotes/maker_notes.h"

#include "app/platform/regular_file.h"
#include "app/platform/user_messages.h"
#include "app/src/core/number_text.h"
#include "app/src/core/unicode_text.h"
#include "app/src/core/utf8.h"
#include "app/src/exiftool/exif_data.h"
#include "app/src/exiftool/exiftool_command.h"
#include "app/src/exiftool/metadata_reader.h"
#include "app/src/makernotes/brand.h"

namespace phorvex {

namespace {

// Both views point at string literals in the tables; text built at run time would have to outlive
// the table.
struct TagLabel {
  std::string_view tag;
  std::string_view label;
};

struct BrandTable {
  std::string_view brand;
  std::vector<TagLabel> fields;
};

// The Nikon table also serves every brand without a table of its own.
const std::vector<BrandTable>& brand_fields() {
  // Row order is the order of the fields in the result. A tag can carry a different label per
  // brand: PictureMode is the shooting mode for Fujifilm but the picture mode for Olympus, and
  // is_look_field depends on that label.
  static const std::vector<BrandTable> kTables = {
      {"Nikon",
       {{"FocusMode", "Focus mode"}, {"AFAreaMode", "AF area mode"}, {"ShootingMode", "Shooting mode"},
        {"FlashMode", "Flash mode"}, {"VRMode", "Vibration reduction"},
        {"ActiveDLighting", "Active D-Lighting"}, {"ShutterCount", "Shutter count"}}},
      {"Canon",
       {{"FocusMode", "Focus mode"}, {"AFAreaMode", "AF area mode"}, {"ContinuousDrive", "Drive mode"},
        {"FlashMode", "Flash mode"}, {"ImageStabilization", "Image stabilization"},
        {"MacroMode", "Macro mode"}, {"ShutterCount", "Shutter count"}}},
      {"Sony",
       {{"ExposureMode", "Shooting mode"}, {"FlashAction", "Flash mode"},
        {"ImageStabilization", "Image stabilization"}, {"DynamicRangeOptimizer", "Dynamic range optimizer"},
        {"CreativeStyle", "Creative style"}, {"ReleaseMode", "Drive mode"}, {"ShutterCount", "Shutter count"}}},
      {"Fujifilm",
       {{"FocusMode", "Focus mode"}, {"AFMode", "AF mode"}, {"PictureMode", "Shooting mode"},
        {"FilmMode", "Film simulation"}, {"DynamicRange", "Dynamic range"}, {"FujiFlashMode", "Flash mode"},
        {"ImageCount", "Shutter count"}}},
      {"Olympus",
       {{"FocusMode", "Focus mode"}, {"DriveMode", "Drive mode"}, {"FlashMode", "Flash mode"},
        {"ImageStabilization", "Image stabilization"}, {"SceneMode", "Scene mode"},
        {"PictureMode", "Picture mode"}}},
      {"Panasonic",
       {{"FocusMode", "Focus mode"}, {"AFAreaMode", "AF area mode"}, {"ShootingMode", "Shooting mode"},
        {"BurstMode", "Drive mode"}, {"ImageStabilization", "Image stabilization"}, {"SceneMode", "Scene mode"}}},
      {"Ricoh/Pentax",
       {{"FocusMode", "Focus mode"}, {"AFMode", "AF mode"}, {"AFPointsInFocus", "AF point"},
        {"FlashMode", "Flash mode"}, {"PictureMode", "Shooting mode"}, {"DriveMode", "Drive mode"},
        {"ShutterCount", "Shutter count"}}},
      {"Leica", {{"WhiteBalance", "White balance"}, {"FocusDistance", "Focus distance"}}},
      {"Sigma",
       {{"AFMode", "Focus mode"}, {"AFPoint", "AF point"}, {"DriveMode", "Drive mode"},
        {"ExposureMode", "Shooting mode"}, {"PictureMode", "Picture mode"}}},
  };
  return kTables;
}

// The brand must match exactly, case included. The reference points into the static tables, so
// callers may keep it.
const std::vector<TagLabel>& table_for(std::string_view brand) {
  for (const BrandTable& t : brand_fields()) {
    if (t.brand == brand) return t.fields;
  }
  // The fallback is simply the first entry, so Nikon has to stay at the head of the list.
  return brand_fields().front().fields;
}

bool is_whole_number_text(const std::string& text) {
  return text.find_first_of(".eE") == std::string::npos;
}

// A tag value as shown: text as it is, booleans and numbers as text; none for the rest.
std::optional<std::string> field_value(const ExifValue& v) {
  switch (v.type()) {
    case ExifValue::Type::kText:
      return v.string_value();
    case ExifValue::Type::kBool:
      return v.bool_value() ? "true" : "false";
    case ExifValue::Type::kNumber:
      // Goes from exact to rounded: 12345 fits int64_t; 18446744073709551616 does not, so its own
      // digits are kept; 1.50 passes through double and comes out as 1.5. A number with no finite
      // double value gives no text.
      if (auto i = v.integer_value()) return std::to_string(*i);
      if (is_whole_number_text(v.string_value())) return v.string_value();
      if (auto d = v.finite_number()) return json_number_text(*d);
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

// PictureMode counts as a look only under the label "Picture mode". Under "Shooting mode" it holds
// text such as "Program; 1/3 EV steps", which must not be shortened to a look name.
bool is_look_field(const TagLabel& f) {
  return f.tag == "FilmMode" || f.tag == "CreativeStyle" || (f.tag == "PictureMode" && f.label == "Picture mode");
}

}  // namespace

nlohmann::ordered_json maker_note_json(const MakerNoteInfo& info) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  // The brand, fields and focus keys are written even when there is nothing to report, so a reader
  // of the JSON need not test for their presence.
  out["brand"] = info.brand ? nlohmann::ordered_json(*info.brand) : nlohmann::ordered_json(nullptr);
  out["fields"] = nlohmann::ordered_json::array();
  for (const MakerNoteField& f : info.fields) {
    nlohmann::ordered_json field = nlohmann::ordered_json::object();
    field["label"] = f.label;
    field["value"] = f.value;
    out["fields"].push_back(std::move(field));
  }
  if (info.focus) {
    nlohmann::ordered_json focus = nlohmann::ordered_json::object();
    focus["x"] = info.focus->x;
    focus["y"] = info.focus->y;
    focus["w"] = info.focus->w;
    focus["h"] = info.focus->h;
    out["focus"] = std::move(focus);
  } else {
    out["focus"] = nullptr;
  }
  return out;
}

MakerNoteInfo maker_notes_from_record(const std::string& brand, const ExifValue& record,
                                      const std::optional<std::string>& model, int64_t orientation,
                                      const std::string& path) {
  MakerNoteInfo info;
  info.brand = brand;
  // A record that is not an object, such as an array, yields the brand alone, with neither fields
  // nor focus.
  if (!record.is_object()) return info;
  for (const TagLabel& f : table_for(brand)) {
    const ExifValue* v = record.find(f.tag);
    if (!v) continue;
    std::optional<std::string> value = field_value(*v);
    // A tag that is present but null, an array or an object is left out just like a missing one,
    // so no row appears without a value.
    if (!value) continue;
    if (is_look_field(f)) {
      // If no look name can be drawn from the text, the raw value stays: " ; " is shown as it is.
      if (auto look = normalize_look_name(*value)) value = std::move(look);
    }
    info.fields.push_back({std::string(f.label), std::move(*value)});
  }
  info.focus = extract_focus(brand, record, model, orientation, path);
  return info;
}

MakerNoteInfo read_maker_notes(const std::string& path, const std::optional<std::string>& make,
                               const std::optional<std::string>& model, int64_t orientation) {
  std::optional<std::string> brand = brand_for(make);
  // Decided before the file is touched, so a make without a brand costs no file check and no
  // process, even if the path no longer exists.
  if (!brand) return MakerNoteInfo{};
  refuse_gone_file(path);
  refuse_special_file(path);  // ExifTool would wait on a FIFO for good
  ExifToolCommand cmd = exiftool_read_command();
  // The size tags match no table row, so they never show up as fields; they travel in the record
  // to extract_focus.
  for (const char* a : {"-j", "-MakerNotes:all", "-ImageWidth", "-ImageHeight", "-ExifImageWidth",
                        "-ExifImageHeight", "-RawImageFullWidth", "-RawImageFullHeight"}) {
    cmd.arg(a);
  }
  cmd.arg(exiftool_path_arg(path));
  ProcessOutput out;
  try {
    out = cmd.output();
  } catch (const ProcessStartError& e) {
    // This covers a process that could not be started; one that ran and failed is handled below
    // through its exit status and stderr.
    throw Error(run_failure_message(e));
  }
  if (!out.success()) {
    throw Error(exiftool_complaint_message(trim_white_space(lossy_utf8(out.stderr_bytes)), path));
  }
  ExifValue parsed = parse_exif_json(lossy_utf8(out.stdout_bytes));
  if (!parsed.is_array()) throw Error("expected a JSON array of records");
  // One path was asked for, so only the first record counts. An empty array is no error here and
  // leaves a default record.
  ExifValue record = parsed.items().empty() ? ExifValue() : std::move(parsed.items().front());
  return maker_notes_from_record(*brand, record, model, orientation, path);
}

}  // namespace phorvex
