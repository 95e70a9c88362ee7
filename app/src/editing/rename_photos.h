// Renaming photo files: each photo keeps its folder, its .xmp sidecar moves along, the name it had
// before its first rename is recorded in XMP-xmpMM:PreservedFileName (in the photo in direct
// mode, in the sidecar in sidecar mode), and the catalog row takes the new path and file name.
// No move ever replaces a file. A step that fails after the move puts the photo, its sidecar and
// its row back as they were.
// Thread-safety: rename_photos holds the catalog's `db` lock while it reads the current paths and
// again while it stores the new ones; the file work runs on the blocking pool with no lock held.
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

struct RenamePlanItem {
  int64_t photo_id = 0;
  std::string path;          // the current path, from the catalog
  std::string new_filename;  // relative to the photo's folder
};

// What the file stage did with one photo. A photo that moved and could not be put back after a
// later failure has both `new_path` and `error`: the catalog row must follow the file.
struct RenameFileResult {
  int64_t photo_id = 0;
  std::optional<std::string> new_path;
  std::optional<std::string> error;
  // What put_back_rename needs to undo a completed move.
  std::string old_path;
  std::string old_sidecar;
  std::string new_sidecar;
  bool sidecar_moved = false;
  bool sidecar_created = false;
};

// The file stage, one result per item in order. Blocking (moves and ExifTool runs).
std::vector<RenameFileResult> rename_photo_files(const std::vector<RenamePlanItem>& plan,
                                                 WriteMode mode);

// Undoes the moves of a completed result: a sidecar created for it removed, the photo and its
// sidecar moved back. Answers whether everything went back.
bool put_back_rename(const RenameFileResult& result);

// Command rename_photos: one outcome {"photoId", "ok", "error"} per request, in order. Throws the
// database layer's error when a photo id has no row (before any file moves).
nlohmann::ordered_json rename_photos(CatalogState& state, const std::vector<RenameRequest>& renames);

}  // namespace phorvex
