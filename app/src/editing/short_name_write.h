// Writing a photo whose file name is too long for ExifTool's own names beside it: ExifTool writes
// a file through "<name>_exiftool_tmp" and keeps the original as "<name>_original", and a name
// of 243 bytes or more leaves no room for the first within the system's 255-byte limit. Such a
// photo is written to a short temporary name in its own folder (ExifTool's "-o"), which then
// takes the photo's place with the photo's permissions; no "_original" backup can be kept for it.
// Thread-safety: blocking; safe from any thread (the caller keeps other writers off the file).
#pragma once

#include <string>
#include <vector>

#include "app/src/exiftool/exiftool_command.h"

namespace phorvex {

// Whether ExifTool's temporary name for `path` would be longer than a file name may be.
bool needs_short_name_write(const std::string& path);

// Writes `changes` into the file at `path` through a short temporary name (above) and answers
// ExifTool's warnings. Throws Error as run_exiftool_write does, or "couldn't replace NAME: REASON"
// when the written copy can't take the photo's place (the photo is then as it was, and the copy is
// gone).
std::vector<std::string> write_through_short_name(ExifToolCommand cmd, const std::vector<std::string>& changes, const std::string& path);

// Writes a new sidecar at `side` holding `changes` under a hidden name in its folder, then moves
// it into place without replacing anything, so an end of the process in the middle of the write
// never leaves a partial sidecar behind (at worst a hidden leftover). Answers ExifTool's
// warnings; throws Error as run_exiftool_write does, or "couldn't move sidecar: REASON" when
// something took the sidecar's name meanwhile.
std::vector<std::string> write_new_sidecar(ExifToolCommand cmd, const std::vector<std::string>& changes,
                                           const std::string& side);

// Removes what writes through a hidden name left in `folder` when the process ended in the
// middle of one (a kill). Only for a time when no write of this process runs in that folder: the
// start, before any save.
void remove_hidden_write_leftovers(const std::string& folder);

}  // namespace phorvex
