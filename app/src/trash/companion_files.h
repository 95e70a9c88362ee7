// The files that leave with a photo: ExifTool's backup ("<path>_original") and the photo's .xmp
// sidecar, the sidecar only when no other file of the folder still claims it. A file claims the
// sidecar when it has the sidecar's stem (letter case counts) and is not itself a backup; files
// that are leaving (the photo being moved, those already moved) make no claim.
// Thread-safety: any thread; reads the file system only.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace phorvex {

// The backup and the sidecar of `photo_path` that exist as regular files and should move with
// it, in that order. `leaving` holds the paths (as stored) that make no claim on the sidecar.
std::vector<std::string> companion_files(const std::string& photo_path,
                                         const std::set<std::string>& leaving);

// Whether a file of the sidecar's folder other than those in `leaving` claims the sidecar. A
// folder that can't be listed, or a sidecar path without folder or stem, counts as claimed.
bool sidecar_is_claimed(const std::string& sidecar, const std::set<std::string>& leaving);

}  // namespace phorvex
