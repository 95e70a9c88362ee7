// The command remove_folder: takes a top-level folder with all its subfolders and photos out of
// the catalog (one delete; the schema's cascades do the rest) and removes the removed photos'
// cached thumbnails. No file on disk is touched otherwise. Answers the removed photo ids in row
// order. The photos' unsaved edits are kept for an import of the folder again, the removal's
// Undo (removed_edits.h).
// Thread-safety: runs on the thread that delivers the call; holds the catalog lock throughout.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>

#include "app/src/catalog/catalog_state.h"

namespace phorvex {

inline constexpr const char* kFolderNotFoundMessage = "Folder not found";
inline constexpr const char* kOnlyTopLevelMessage = "Only a top-level folder can be removed";

nlohmann::ordered_json remove_folder(CatalogState& state, int64_t folder_id);

}  // namespace phorvex
