// Exporting copies of photos into a folder the user chose: each copy is made under a hidden
// temporary name in that folder, the photo's sidecar is merged into it in sidecar mode, and the
// chosen groups of metadata are stripped from it; only then is it renamed to a free name. A copy
// that still holds something of a stripped group when read back (what ExifTool cannot remove) is
// deleted and its outcome fails, so no name of a photo ever shows an unstripped copy. The
// library's own files and rows are never changed.
// Thread-safety: the command holds the catalog's `db` lock for its whole body (copies and
// ExifTool runs included).
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/src/catalog/catalog_state.h"
#include "app/src/editing/edit_records.h"
#include "app/src/editing/strip_check.h"

namespace phorvex {

// Command export_photos: one outcome {"photoId", "ok", "exportedFilename", "error"} per id, in
// order, each id once; a photo no longer in the catalog fails alone with "Photo not found".
// Throws Error("The export destination must be an absolute path: DIR") for a relative `dest_dir`,
// and Error("Destination folder doesn't exist") when it is not a folder.
nlohmann::ordered_json export_photos(CatalogState& state, const std::vector<int64_t>& photo_ids,
                                     const std::string& dest_dir, const StripOptionsInput& strip);

}  // namespace phorvex
