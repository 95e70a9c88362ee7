// The Inspector window's two reading commands. Each checks that the path was handed to the
// Inspector, then reads on the blocking pool inside an interactive read, so background thumbnail
// work waits meanwhile. Nothing is cached here.
// Thread-safety: any thread (task bodies on runtime workers); they block while the read runs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/src/core/json_text.h"
#include "app/src/inspector/inspector_state.h"

namespace phorvex {

// Command inspect_file: the file's InspectedFile record.
JsonText inspect_file(InspectorState& state, const std::string& path);

// Command get_inspector_preview: the preview's JPEG bytes as a JSON array of numbers.
JsonText get_inspector_preview(InspectorState& state, const std::string& path);

// The preview's JPEG bytes, turned upright by the orientation of one plain ExifTool run.
std::string read_inspector_preview(const std::string& path);

// The orientation printed by `exiftool -n -s3 -Orientation`: one signed decimal integer after
// trimming, else 1.
int64_t parse_orientation_output(std::string_view output);

}  // namespace phorvex
