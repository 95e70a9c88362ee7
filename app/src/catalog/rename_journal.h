// The rename journal: while a photo's files move to a new name, the table `photo_renames` holds
// where they come from and where they go, written before the first move and deleted together with
// the row's new path. An entry that outlives its rename (the process died in between, or the
// clean-up itself failed) is settled by what is on disk: a photo found under its new name gets its
// row (and its sidecar, when one was moving) there, with the files' new stamps; a photo still under its old name keeps its
// row, and a sidecar moved or copied ahead of it is put back. The row keeps its id and its pending
// edits either way.
// Thread-safety: every function runs with the caller holding the catalog's `db` lock.
#pragma once

#include <cstdint>
#include <string>

#include "app/src/core/sqlite_db.h"

namespace phorvex {

// Creates `photo_renames` when the catalog lacks it.
void run_rename_journal_migration(Db& db);

// What happens to the photo's sidecar while the photo moves.
enum class SidecarStep : int64_t {
  kNone = 0,  // no sidecar changes place
  kMove = 1,  // the sidecar moves to the new sidecar path
  kCopy = 2,  // another file keeps the sidecar; the photo gets a copy at the new sidecar path
};

struct RenameJournalEntry {
  int64_t photo_id = 0;
  std::string old_path;
  std::string new_path;
  SidecarStep sidecar = SidecarStep::kNone;
  std::string old_sidecar;  // empty when `sidecar` is kNone
  std::string new_sidecar;
};

// Writes (or replaces) the photo's entry; committed on its own unless the caller has a
// transaction open. Throws SqliteError.
void journal_rename(Db& db, const RenameJournalEntry& entry);

// Deletes the photo's entry. Throws SqliteError.
void clear_rename(Db& db, int64_t photo_id);

// Settles every entry left in the journal (see above) and answers how many were settled. An entry
// whose row can't be updated stays for the next try, with a line on standard error; a rescan
// leaves its photo alone meanwhile.
size_t settle_unfinished_renames(Db& db);

}  // namespace phorvex
