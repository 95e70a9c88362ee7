// Exporting copies of photos into a folder the user chose: each copy is made in the private work
// folder, the photo's sidecar is merged into it in sidecar mode, and the chosen groups of metadata
// are stripped from it; only then does it go into the folder, under a free name (export_copy.h).
// A copy that still holds something of a stripped group when read back (what ExifTool cannot
// remove) is deleted and its outcome fails, so the folder never holds an unstripped copy. Long
// exports work in steps of a few dozen photos and stop between photos when the process quits.
// The folders exports went to are remembered in the catalog's settings when it can be written, so
// that start-up removes what an export cut short left there; an export with no room at home works
// in a folder start-up finds by its name on the destination's disk (export_copy.h). The library's
// own files and rows are never changed.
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
// order, each id once; a photo no longer in the catalog fails alone with "Photo not found". A
// copy that keeps text ExifTool can't remove from its kind of file (and no choice promises to)
// is exported with a fifth key, "warning", that says so.
// Throws Error("The export destination must be an absolute path: DIR") for a relative `dest_dir`,
// and Error("Destination folder doesn't exist") when it is not a folder.
// Throws Error("Phorvex is quitting: …") when the process quits before the last photo.
nlohmann::ordered_json export_photos(CatalogState& state, const std::vector<int64_t>& photo_ids,
                                     const std::string& dest_dir, const StripOptionsInput& strip);

// Start-up: removes the work copies and the hidden copies that exports of processes that are gone
// left in the work folder, in the work folders at the disks' tops and in the folders exports went
// to.
void remove_export_leftovers(Db& db);

}  // namespace phorvex
