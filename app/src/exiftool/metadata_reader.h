// Reading metadata through ExifTool: many files in one run for imports and rescans (read_batch),
// one file for the Inspector and the re-read after a discard (read_metadata). Missing or raw-code
// lens names take the printed name the configuration adds to the same record, or, for a read
// without the configuration, a second, smaller lens run. A file's keywords come from the same
// record (XMP-dc:Subject, or IPTC:Keywords when the file has no XMP subject). With sidecars, a
// photo's .xmp sidecar is read in the same run and its editable fields and keywords win over the
// photo's where it has them; everything else comes from the photo. Records are matched to the
// paths they belong to by ExifTool's "SourceFile", so a file ExifTool leaves out never shifts
// another file's metadata; a record that is not a real read (ExifTool's error, or a file too
// broken to hold any metadata group) counts as no record and carries its reason. IPTC text
// written as UTF-8 without its marker is read as UTF-8 (iptc_charset.h).
// Thread-safety: blocking; any thread; no state between calls beyond the configuration path.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/src/exiftool/exif_data.h"
#include "app/src/exiftool/sidecar_file.h"

namespace phorvex {

struct MetadataRead {
  ExifData data;
  std::vector<std::string> keywords;
};

// Whether a read takes the photos' sidecars into account (sidecar write mode) or not.
enum class Sidecars { kIgnore, kRead };

// One path's outcome in a batch read: its metadata, or why there is none.
struct BatchRead {
  std::optional<MetadataRead> read;
  // Set when `read` is none: ExifTool's error or warning for a file it could not read ("File is
  // empty", "JPEG format error"), what stands there instead of a file (not_a_file_message), or the system's word for a file
  // that vanished.
  std::string failure;
};

// One entry per path, in the given order (see BatchRead). A record that is not a real read of
// its file (unreadable_record_reason) gives no metadata. Throws Error "failed to run
// exiftool: ..." or "failed to parse exiftool output: ...". Empty output with a non-zero exit
// means no records at all.
std::vector<BatchRead> read_batch_outcomes(const std::vector<std::string>& paths,
                                           Sidecars sidecars = Sidecars::kIgnore);

// The same without the reasons: the file's metadata, or none.
std::vector<std::optional<MetadataRead>> read_batch(const std::vector<std::string>& paths,
                                                    Sidecars sidecars = Sidecars::kIgnore);

// Reads `path` itself, or with `read_file_itself` false together with its sidecar (see above).
// Throws Error: "the file is gone" or "the file is a symbolic link loop" (refuse_gone_file),
// read_batch's, "exiftool returned nothing for PATH", or "exiftool could not read PATH: ERROR"
// with ExifTool's error.
MetadataRead read_metadata(const std::string& path, bool read_file_itself);

// The lens names of a lens run over `paths`, keyed by "SourceFile"; empty when anything fails.
std::map<std::string, std::string> resolve_lens_names(const std::vector<std::string>& paths);

// "0A 1B 2C 3D": at least four single-space-separated pairs of hexadecimal digits.
bool looks_like_hex_lens_id(std::string_view text);

// A lens code rather than a name: a hexadecimal lens id (above), or two or more decimal numbers
// separated by spaces ("3 44", "0 05 00", "18 70 3.5 4.5").
bool looks_like_raw_lens_code(std::string_view text);

// A path as ExifTool reports it in "SourceFile": each byte that isn't part of a valid UTF-8
// character (ExifTool also refuses U+FFFE and U+FFFF) becomes "?".
std::string exiftool_source_name(std::string_view path);

// A path as handed to ExifTool: a relative path starting with "-" gets "./" so it can't be read
// as an option.
std::string exiftool_path_arg(const std::string& path);

// Decodes ExifTool's JSON answer (lossy UTF-8, then a JSON array). Empty output with
// `exit_code` non-zero is an empty array. Throws Error "failed to parse exiftool output: ...".
std::vector<ExifValue> parse_exiftool_records(const std::string& stdout_bytes, int exit_code);

// The keywords of a list tag's value (a list or a single text), in order. An empty entry is no
// keyword: a sidecar whose list holds only one hides the photo's keywords.
std::vector<std::string> keyword_list(const ExifValue* subject);

}  // namespace phorvex
