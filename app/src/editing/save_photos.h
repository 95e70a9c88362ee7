// Saving pending edits into image files ("direct") or XMP sidecars ("sidecar") through ExifTool,
// and discarding them by reading the file back into the catalog.
// Thread-safety: the Db-taking functions run with the caller holding the catalog's `db` lock
// (ExifTool runs included); the CatalogState-taking commands take that lock for their whole body.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "app/src/catalog/catalog_state.h"
#include "app/src/catalog/photo.h"
#include "app/src/catalog/update_counts.h"
#include "app/src/core/json_text.h"
#include "app/src/core/sqlite_db.h"
#include "app/src/editing/write_mode.h"

namespace phorvex {

struct SaveFailure {
  int64_t photo_id = 0;
  std::string filename;
  std::string error;
};

struct SaveResult {
  uint64_t updated = 0;
  std::vector<SaveFailure> failures;

  nlohmann::ordered_json to_json() const;
};

// The ExifTool arguments that write the photo's fields, in field-table order: "-Tag=value" for
// every field with a value and "-Tag=" for every field the user cleared. In direct mode a
// position is written with its hemispheres too ("-GPSLatitudeRef=value").
std::vector<std::string> field_arguments(const Photo& photo, const std::set<std::string>& cleared,
                                         WriteMode mode);

// Saves each photo in order (duplicates again); a photo's failure is reported, never thrown.
SaveResult save_photos_inner(Db& db, const std::vector<int64_t>& photo_ids, WriteMode mode);

// Reads the photo's metadata back from its file (or its sidecar in sidecar mode, when there is
// one) into its row and keyword links; clears `place`, `dirty` and the remembered cleared fields.
// Throws Error ("Photo not found" for an id without a row).
void revert_photo_from_file(Db& db, int64_t photo_id, WriteMode mode);

// Command save_photos: the listed photos in the current write mode.
nlohmann::ordered_json save_photos(CatalogState& state, const std::vector<int64_t>& photo_ids);

// Command save_all_dirty: every photo with pending edits.
nlohmann::ordered_json save_all_dirty(CatalogState& state);

// Command discard_photo: reverts one photo and answers it reloaded.
JsonText discard_photo(CatalogState& state, int64_t photo_id);

// Command discard_all_dirty: reverts every photo with pending edits, counting failures.
nlohmann::ordered_json discard_all_dirty(CatalogState& state);

}  // namespace phorvex
