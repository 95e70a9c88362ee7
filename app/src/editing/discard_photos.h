// Discarding pending edits: a photo's row and keywords are read back from its file, or from its
// sidecar in sidecar mode when there is one, and the photo is clean again.
// Thread-safety: the Db-taking function runs with the caller holding the catalog's `db` lock
// (ExifTool runs included); the commands take that lock for their whole body.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>

#include "app/src/catalog/catalog_state.h"
#include "app/src/core/json_text.h"
#include "app/src/core/sqlite_db.h"
#include "app/src/catalog/write_mode.h"

namespace phorvex {

// Overwrites the photo's metadata columns and keyword links with what the file says, clears
// `place` and the pending record (`dirty`), all as one unit: a failure leaves the row as
// it was. Throws Error ("Photo not found" for an id without a row, else the reader's message).
void revert_photo_from_file(Db& db, int64_t photo_id, WriteMode mode);

// Command discard_photo: reverts one photo and answers it reloaded.
JsonText discard_photo(CatalogState& state, int64_t photo_id);

// Command discard_all_dirty: reverts every photo with pending edits; {"updated", "failed"}. A
// request to stop (quit_request.h) ends it between two photos, the rest keeping their edits, and
// the answer says so: "stopped": "Phorvex is quitting: the discard stopped after 40 of 2,000 photos".
nlohmann::ordered_json discard_all_dirty(CatalogState& state);

}  // namespace phorvex
