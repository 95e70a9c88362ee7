// Saving pending edits into image files ("direct") or XMP sidecars ("sidecar") through ExifTool.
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
#include "app/src/core/sqlite_db.h"
#include "app/src/catalog/write_mode.h"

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
// Different files are written at once; the catalog and the result follow the given order.
SaveResult save_photos_inner(Db& db, const std::vector<int64_t>& photo_ids, WriteMode mode);

// Command save_photos: the listed photos in the current write mode.
nlohmann::ordered_json save_photos(CatalogState& state, const std::vector<int64_t>& photo_ids);

// Command save_all_dirty: every photo with pending edits.
nlohmann::ordered_json save_all_dirty(CatalogState& state);

// The ids of the photos with pending edits, in the order the catalog gives them.
std::vector<int64_t> dirty_photo_ids(Db& db);

}  // namespace phorvex
