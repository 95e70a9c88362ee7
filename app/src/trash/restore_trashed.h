// The command restore_trashed: undoes one trash_photos call. Takes its batch out of the undo
// store (a token works once), moves each photo's files back from the Trash without replacing
// anything, and re-creates each photo's row (same id, every column with its stored type) and
// keyword links. Answers {"restoredIds", "needsRescan", "failures"}.
// Thread-safety: runs on a runtime worker; holds `db` for the whole call and `trash_undo` (after
// `db`) only while taking the batch out.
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
