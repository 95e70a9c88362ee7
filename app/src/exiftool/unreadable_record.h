// Telling a real read from a record ExifTool prints for a file it could not read: no metadata
// group came back, and ExifTool said why, with an "Error" (an empty file, an unknown format, a
// file it could not open) or a warning about the file's structure (a file cut to a few hundred
// bytes: "JPEG format error"). Such a record must never replace what the catalog knows about the
// photo.
// Pure functions; thread-safe.
#pragma once

#include <optional>
#include <string>

#include "app/src/exiftool/exif_json.h"

namespace phorvex {

// Why `record` (one element of a "-j -g" answer) is not a read of the file: ExifTool's error or
// its warning, for a record without any metadata group. None for a real read (one metadata group
// is enough, even beside an error), and for a file that merely has no metadata (a bare JPEG
// still answers its image size without a warning).
std::optional<std::string> unreadable_record_reason(const ExifValue& record);

}  // namespace phorvex
