// The command trash_photos: moves photos, with their ExifTool backup and their sidecar, to the
// desktop's Trash, deletes their catalog rows and cached thumbnails, and keeps everything an undo
// needs as one batch in the undo store. Each photo's moves are written in the Trash journal
// (trash_journal.h) before they start and leave it with the row, so a photo the catalog can't
// record stays where it is, and one cut short by the end of the process is settled at the next
// start. An id without a row fails with "Photo not found". Answers {"trashedIds", "failures",
// "undoToken"}, each failure naming the photo's id and file. A request to stop (quit_request.h) ends the batch between two photos; the photos
// moved so far form the undo batch, and the answer has one more key, "stopped": "Phorvex is
// quitting: the move to the Trash stopped after 30 of 500 photos".
// Thread-safety: runs on a runtime worker; holds `db` for the whole call and `trash_undo` (after
// `db`) only to store the batch.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/src/catalog/catalog_state.h"
#include "app/src/core/error.h"

namespace phorvex {

// Moves one file to the Trash and answers where it went; throws Error with the reason.
using TrashMover = std::function<std::string(const std::string& path)>;

nlohmann::ordered_json trash_photos(CatalogState& state, const std::vector<int64_t>& photo_ids);

// The same with its own mover (tests make single moves fail with it).
nlohmann::ordered_json trash_photos(CatalogState& state, const std::vector<int64_t>& photo_ids,
                                    const TrashMover& move);

// The reason given for a photo that the catalog couldn't record because another program holds it.
inline constexpr const char* kCatalogInUseReason = "the catalog is in use by another program";

// A failure's reason: kCatalogInUseReason for a busy or locked catalog, else the error's text.
std::string catalog_failure_reason(const Error& e);

// A failure entry: {"photoId", "filename": the last component of `path` (empty when the photo's
// path couldn't be read: no such photo, or a catalog another program holds whole), "reason"}.
nlohmann::ordered_json trash_failure(int64_t photo_id, const std::string& path, const std::string& reason);

}  // namespace phorvex
