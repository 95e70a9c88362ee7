// Saving pending edits into image files ("direct") or XMP sidecars ("sidecar") through ExifTool.
// Thread-safety: the Db-taking functions run with the caller holding the catalog's `db` lock
// (ExifTool runs included); the CatalogState-taking commands (run as tasks) take that lock one
// step at a time (a batch's plans, one photo's record), never across an ExifTool run, so an edit
// sent meanwhile is answered within a step and stays pending over what the save wrote. What a
// step is about to write is recorded first (save_intent.h).
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/src/catalog/catalog_state.h"
#include "app/src/catalog/pending_edits.h"
#include "app/src/catalog/photo.h"
#include "app/src/core/sqlite_db.h"
#include "app/src/catalog/write_mode.h"
#include "app/src/exiftool/exif_json.h"

namespace phorvex {

struct SaveFailure {
  int64_t photo_id = 0;
  std::string filename;
  std::string error;
};

// Something a photo's save did that the user should know of, though the photo saved (a value
// one of the file's copies holds only in part).
struct SaveWarning {
  int64_t photo_id = 0;
  std::string filename;
  std::string warning;
};

struct SaveResult {
  uint64_t updated = 0;
  std::vector<SaveFailure> failures;
  std::vector<SaveWarning> warnings;  // in photo order
  // Set when a request to stop ended the save before its last photo: "Phorvex is quitting: the
  // save stopped after 120 of 300 photos" (the answer's "stopped", only then present).
  std::optional<std::string> stopped;

  nlohmann::ordered_json to_json() const;
};

// The ExifTool arguments (for exiftool_command_with_field_rules) that write the photo's pending
// fields, in field-table order; fields not pending are left out. In direct mode a value goes to
// the field's tags ("-Copyright=value" reaches EXIF, IPTC and XMP) and to those it has only where
// `record` (the file's record as the catalog read it) holds them; a clear removes every tag of
// the field; a position is written with its hemispheres too ("-GPSLatitudeRef=value"). In
// sidecar mode a value goes to the field's XMP tag, and a cleared text field is written empty
// ("-XMP-dc:Title^=") so that the photo's own value doesn't show through.
std::vector<std::string> field_arguments(const Photo& photo, const PendingEdits& pending,
                                         WriteMode mode, const ExifValue& record = ExifValue());

// Saves each photo in order (an id listed twice once): its pending fields, and its keywords when
// they are pending, as the user's additions and removals (another program's keywords, and those of
// a photo sharing the sidecar, stay). A photo with nothing pending gets no run; a sidecar is
// created holding only what is written. A clear that would come back on the next read (a copy
// ExifTool can't remove, or in a sidecar the photo's own value) fails the photo's save naming the
// field, and the edit stays pending. In either mode a photo whose file is gone, or whose file or
// sidecar changed since it was read, is refused naming it (disk_stamps.h) and stays pending. In
// sidecar mode a field that a photo sharing the sidecar has pending with another value is not
// saved (shared_sidecar.h). In direct mode, text written into the file's IPTC goes in as UTF-8
// (iptc_text.h), and a value IPTC holds only in part is saved whole in XMP and EXIF and named in
// the answer's warnings. Every write is read back and proven (save_read_back.h): a copy that
// doesn't hold what was saved, or still holds an old value, is rewritten in one more run or fails
// the photo, naming the copies and ExifTool's warnings, with its edit kept pending. A photo with
// nothing to write is not counted as updated. After a save nothing else is pending, the catalog
// keeps the written files' new stamps, and the photos sharing a written sidecar are read again.
// A photo's failure is reported, never thrown.
// Different files are written at once; rows reaching one file (or one sidecar) one after another.
// The catalog and the result follow the given order. A photo no longer in the catalog fails alone
// with "Photo not found". Photos are planned and written a batch at a time, and a request to stop
// (quit_request.h) ends the save between two photos, the rest staying pending. A catalog that
// can't be written (read-only, its disk full) is refused before any file is written; one that
// fails during the save ends it there: a photo already written is answered as written (its
// intent record lets the next start or save record it), every photo after it fails unwritten.
SaveResult save_photos_inner(Db& db, const std::vector<int64_t>& photo_ids, WriteMode mode);

// Command save_photos: the listed photos in the current write mode.
nlohmann::ordered_json save_photos(CatalogState& state, const std::vector<int64_t>& photo_ids);

// Command save_all_dirty: every photo with pending edits.
nlohmann::ordered_json save_all_dirty(CatalogState& state);

// The ids of the photos with pending edits, in the order the catalog gives them.
std::vector<int64_t> dirty_photo_ids(Db& db);

}  // namespace phorvex
