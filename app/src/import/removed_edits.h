// The unsaved edits of the photos of a removed folder, kept for the Undo of the removal: that Undo
// imports the folder's path again, and the import gives the photos their pending values and
// keyword lists back, pending again against what their files hold now. Removing a folder keeps
// them (in a table of the connection's temporary schema, so they end with the process); the next
// import that brings a photo back takes them out. The edits of the last 20 removed folders are
// kept; removing a folder of the same path again replaces its entry.
// Thread-safety: the caller holds the catalog's `db` lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/src/core/sqlite_db.h"

namespace phorvex {

inline constexpr int kKeptFolderRemovals = 20;

// Keeps the pending fields and keywords of `photo_ids` (photos of the folder at `root_path` about
// to be removed), each with the value the catalog holds. Photos without pending edits keep
// nothing.
void keep_removed_edits(Db& db, const std::string& root_path, const std::vector<int64_t>& photo_ids);

// After an import of `start` (a folder or one file): every kept photo at or below it that is in the
// catalog again gets its kept values back as pending edits; the kept entries at or below `start`
// are dropped. A photo whose values can't be written keeps what the import read.
void reapply_removed_edits(Db& db, const std::string& start);

}  // namespace phorvex
