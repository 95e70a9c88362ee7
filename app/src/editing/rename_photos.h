// Renaming photo files: each photo keeps its folder, its .xmp sidecar moves along (or, when another
// file of the folder still claims that sidecar as the folder is when the photo moves, stays and
// the photo gets a copy in sidecar mode), the name it had before its first rename is recorded in
// XMP-xmpMM:PreservedFileName (in the photo in direct mode, in the sidecar in sidecar mode), and
// the catalog row takes the new path and file name. The two halves of a raw-and-JPEG pair renamed
// to one name end with one sidecar: the second joins the copy the first took along when both hold
// the same values. No move ever replaces a file, and no photo takes a name whose sidecar another
// file of the folder would read too (a "B.jpeg" beside "B.jpg": both read "B.xmp"), but for the
// other half of its pair renamed before it in the same batch; a name ending in "_original", which
// ExifTool's backups use, is never given. A name too long for ExifTool's temporary name beside it
// is written through a short one. A step that fails after the move puts the photo, its sidecar
// and its row back as they were.
// Thread-safety: rename_photos reads the write mode under the catalog's `db` lock, then takes the
// lock again for each photo on the blocking pool: reading the photo's path, its moves, its
// ExifTool runs and its row update are one step that no import, rescan, trash or save can come
// between. The rename journal (rename_journal.h) holds the step while it runs, so a process that
// dies inside it leaves a record by which the next start or rescan puts the photo back, as a
// step that fails is put back.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/src/catalog/catalog_state.h"
#include "app/src/editing/edit_records.h"
#include "app/src/catalog/write_mode.h"

namespace phorvex {

// Command rename_photos: one outcome {"photoId", "ok", "error"} per photo, in the order the photos
// are first listed; a photo listed again is renamed once, to the last name it is given. A batch
// naming more photos than the catalog holds is refused before any file moves. A photo
// without a row (never there, or trashed while the batch runs) fails alone with "Photo not found".
// A request to stop (quit_request.h) ends the batch between two photos: each photo not begun
// keeps its name and fails with "Phorvex is quitting: the rename stopped after 120 of 500 photos".
nlohmann::ordered_json rename_photos(CatalogState& state, const std::vector<RenameRequest>& renames);

// A rename list folds by photo (record_list_decoder.h): a photo named again keeps its first
// place and takes the last name it is given.
inline int64_t listed_photo(const RenameRequest& request) { return request.photo_id; }
inline void fold_repeat(RenameRequest& first, RenameRequest&& later) {
  first.new_filename = std::move(later.new_filename);
}

}  // namespace phorvex
