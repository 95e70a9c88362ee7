/*
 * Fetches one embedded image's bytes through a single ExifTool run.
 */
#include "app/src/core/error.h"
#include "app/src/exiftool/exiftool_command.h"
#include "app/src/exiftool/metadata_reader.h"
#include "app/src/thumbnails/source_image.h"

namespace phorvex {

std::optional<std::string> read_preview_tag(const std::string& tag, const std::string& path) {
  ProcessOutput out;
  try {
    out = exiftool_command_inner().arg("-b").arg(tag).arg(exiftool_path_arg(path)).output();
  } catch (const ProcessStartError& e) {
    // Thrown, not returned as none, so the search ends instead of trying the next tag.
    throw Error(run_failure_message(e));
  }
  // None lets decode_embedded_preview move on.
  if (!out.success() || out.stdout_bytes.empty()) return std::nullopt;
  return std::move(out.stdout_bytes);
}

}  // namespace phorvex
