// Exporting copies of photos into a folder the user chose: each copy gets a free name, the
// photo's sidecar is merged into it in sidecar mode, and the chosen groups of metadata are
// stripped from it. A copy that still holds something of a stripped group when read back (what
// ExifTool cannot remove) is deleted and its outcome fails. The library's own files and rows are
// never changed.
// Thread-safety: the command holds the catalog's `db` lock for its whole body (copies and
// ExifTool runs included).
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/src/catalog/catalog_state.h"
#include "app/src/editing/edit_records.h"

namespace phorvex {

// The ExifTool arguments that strip the chosen groups from a copy, "-overwrite_original" first;
// empty when nothing is to be stripped.
std::vector<std::string> strip_arguments(const StripOptionsInput& strip);

// Command export_photos: one outcome {"photoId", "ok", "exportedFilename", "error"} per id, in
// order. Throws Error("Destination folder doesn't exist") when `dest_dir` is not a folder.
nlohmann::ordered_json export_photos(CatalogState& state, const std::vector<int64_t>& photo_ids,
                                     const std::string& dest_dir, const StripOptionsInput& strip);

}  // namespace phorvex
