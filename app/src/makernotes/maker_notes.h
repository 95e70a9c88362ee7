// Maker-note fields: a short, fixed list of camera-specific settings (focus mode, drive mode, film
// simulation, shutter count, ...) read with one ExifTool run and picked by the camera's brand,
// together with the focus box.
// Thread-safety: read_maker_notes blocks while ExifTool runs and may run on any thread, any
// number at once.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/src/exiftool/exif_json.h"
#include "app/src/makernotes/focus_point.h"

namespace phorvex {

struct MakerNoteField {
  std::string label;
  std::string value;
  bool operator==(const MakerNoteField&) const = default;
};

struct MakerNoteInfo {
  std::optional<std::string> brand;
  std::vector<MakerNoteField> fields;
  std::optional<FocusPoint> focus;
  bool operator==(const MakerNoteInfo&) const = default;
};

// {"brand": text|null, "fields": [{"label", "value"}], "focus": {"x","y","w","h"}|null}.
nlohmann::ordered_json maker_note_json(const MakerNoteInfo& info);

// The brand's fields and focus box from a flat maker-note record (no ExifTool run).
MakerNoteInfo maker_notes_from_record(const std::string& brand, const ExifValue& record,
                                      const std::optional<std::string>& model, int64_t orientation,
                                      const std::string& path);

// Runs ExifTool once on `path` unless the make has no brand. Throws Error: "failed to run
// exiftool: ...", ExifTool's complaint in the message table's words, or the JSON reader's message.
MakerNoteInfo read_maker_notes(const std::string& path, const std::optional<std::string>& make,
                               const std::optional<std::string>& model, int64_t orientation);

}  // namespace phorvex
