// Reading metadata through ExifTool: many files in one run for imports and rescans (read_batch),
// one file or its .xmp sidecar with its keywords (read_metadata), and the second, smaller run that
// repairs missing or raw-number lens names. Records are matched to the paths they belong to by
// ExifTool's "SourceFile", so a file ExifTool leaves out never shifts another file's metadata.
// Thread-safety: blocking; any thread; no state between calls beyond the configuration path.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/src/exiftool/exif_data.h"

namespace phorvex {

// One entry per path, in the given order: the file's ExifData, or none when ExifTool printed no
// record for it (vanished, unreadable) or it is no longer a regular file. Throws Error "failed to
// run exiftool: ..." or "failed to parse exiftool output: ...". Empty output with a non-zero exit
// means no records at all.
std::vector<std::optional<ExifData>> read_batch(const std::vector<std::string>& paths);

struct MetadataRead {
  ExifData data;
  std::vector<std::string> keywords;
};

// Reads `path` itself, or with `read_file_itself` false its sidecar (the path with its extension
// replaced by "xmp") when that exists, then the keyword list of the same target. Throws Error.
MetadataRead read_metadata(const std::string& path, bool read_file_itself);

// The sidecar of a photo: "a/IMG_1.CR2" -> "a/IMG_1.xmp"; without extension ".xmp" is appended.
std::string sidecar_path(const std::string& path);

// The lens names of a lens run over `paths`, keyed by "SourceFile"; empty when anything fails.
std::map<std::string, std::string> resolve_lens_names(const std::vector<std::string>& paths);

// "0A 1B 2C 3D": at least four single-space-separated pairs of hexadecimal digits.
bool looks_like_hex_lens_id(std::string_view text);

// A path as ExifTool reports it in "SourceFile": each byte that isn't part of a valid UTF-8
// character (ExifTool also refuses U+FFFE and U+FFFF) becomes "?".
std::string exiftool_source_name(std::string_view path);

// A path as handed to ExifTool: a relative path starting with "-" gets "./" so it can't be read
// as an option.
std::string exiftool_path_arg(const std::string& path);

// Decodes ExifTool's JSON answer (lossy UTF-8, then a JSON array). Empty output with
// `exit_code` non-zero is an empty array. Throws Error "failed to parse exiftool output: ...".
std::vector<ExifValue> parse_exiftool_records(const std::string& stdout_bytes, int exit_code);

}  // namespace phorvex
