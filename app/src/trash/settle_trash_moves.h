// Settling the Trash journal at start-up: moves to or from the Trash that the end of the last run
// cut short are finished or reverted by what is on disk, so no photo file is left without its
// row and no row without its file.
//   To the Trash: a photo still in its place keeps its row (nothing of it had moved); a photo
//   gone from its place has its companions still there follow it (found by the rule the move
//   uses), and its row and cached thumbnail go.
//   Back from the Trash (an undo): a photo whose row is back is done; one whose row isn't goes
//   back to the Trash with the files that came back with it (the undo store did not outlive the
//   process, so its row can't be made again).
// Thread-safety: runs with the caller holding the catalog's `db` lock (start-up, before any
// command can run).
#pragma once

#include <cstddef>
#include <filesystem>

#include "app/src/core/sqlite_db.h"

namespace phorvex {

// Settles every entry of the Trash journal and answers how many were settled. An entry that
// can't be settled stays for the next start, with a line on standard error.
size_t settle_unfinished_trash_moves(Db& db, const std::filesystem::path& thumbnails_dir);

}  // namespace phorvex
