// InspectedFile: the Inspector's summary of one file (its file facts, its normalised metadata, its
// keywords and maker-note fields), written as one compact JSON object of 29 keys in a fixed order.
// It has no catalog link. Pure; thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/src/core/json_writer.h"
#include "app/src/exiftool/exif_data.h"
#include "app/src/makernotes/maker_notes.h"

namespace phorvex {

struct InspectedFile {
  std::string path;
  std::string filename;
  std::string extension;
  std::optional<uint64_t> file_size;
  ExifData data;
  std::vector<std::string> keywords;
  MakerNoteInfo maker_notes;
  bool has_sidecar = false;
};

// Entry "makerNotes": {"brand", "fields": [{"label", "value"}], "focus": {"x","y","w","h"}|null}.
void write_maker_notes_entry(JsonWriter& w, const MakerNoteInfo& info);

std::string inspected_file_json(const InspectedFile& file);

}  // namespace phorvex
