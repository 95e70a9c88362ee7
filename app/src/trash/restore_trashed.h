// The command restore_trashed: undoes one trash_photos call. Moves each photo's files back from
// the Trash without replacing anything (a photo that the file manager already put back, the same
// file, counts as back) and re-creates each photo's row (same id, every column with its stored
// type), pending edits and keyword links. A photo that comes back without a sidecar while the one
// it shares with its pair is in the Trash gets a copy of it. Photos that didn't come back stay in
// the batch under the same token, so the undo can be tried again; the batch goes once nothing of
// it is left to bring back (everything restored, or gone from the Trash). The moves back are
// written in the Trash journal (trash_journal.h) before any file moves, and each photo's entry
// leaves it with its row: a catalog that can't record them leaves the photos in the Trash (each
// a failure saying why), and an undo cut short by the end of the process is settled at the next
// start. A sidecar whose place already holds a copy of it leaves the Trash for good.
// Answers {"restoredIds", "needsRescan", "failures"}, each failure naming the photo's id and file.
// Thread-safety: runs on a runtime worker; holds `db` for the whole call and `trash_undo` (after
// `db`) only while taking the batch out and giving back what is left of it.
#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

#include "app/src/catalog/catalog_state.h"

namespace phorvex {

inline constexpr const char* kNothingToUndoMessage =
    "Nothing to undo: the Trash batch is no longer available";
inline constexpr const char* kSomethingIsThereMessage = "a file with that name is already there";

nlohmann::ordered_json restore_trashed(CatalogState& state, uint64_t token);

}  // namespace phorvex
