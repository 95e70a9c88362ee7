// The command trash_photos: moves photos, with their ExifTool backup and their sidecar, to the
// desktop's Trash, deletes their catalog rows and cached thumbnails, and keeps everything an undo
// needs as one batch in the undo store. Answers {"trashedIds", "failures", "undoToken"}. A
// request to stop (quit_request.h) ends the batch between two photos; the photos moved so far
// form the undo batch, and the answer has one more key, "stopped": "Phorvex is quitting: the
// move to the Trash stopped after 30 of 500 photos".
// Thread-safety: runs on a runtime worker; holds `db` for the whole call and `trash_undo` (after
// `db`) only to store the batch.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/src/catalog/catalog_state.h"

namespace phorvex {

// Moves one file to the Trash and answers where it went; throws Error with the reason.
using TrashMover = std::function<std::string(const std::string& path)>;

nlohmann::ordered_json trash_photos(CatalogState& state, const std::vector<int64_t>& photo_ids);

// The same with its own mover (tests make single moves fail with it).
nlohmann::ordered_json trash_photos(CatalogState& state, const std::vector<int64_t>& photo_ids,
                                    const TrashMover& move);

// A failure entry: {"filename": the last component of `path`, "reason"}.
nlohmann::ordered_json trash_failure(const std::string& path, const std::string& reason);

}  // namespace phorvex
