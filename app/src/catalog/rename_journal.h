// The rename journal: while a photo's files move to a new name, the table `photo_renames` holds
// where they come from and where they go, and which files the rename makes at the new name (a
// sidecar created from the photo, ExifTool's backup copy), written before the first move and
// deleted together with the row's new path. An entry that outlives its rename (the process died
// in between, or the clean-up itself failed) means the rename never reached its row: its files go
// back under the old name, as a rename that fails after its move puts them back. The photo
// returns from wherever it is (its new name, or the backup a write cut short left as the only
// whole copy), a sidecar moved ahead of it comes back, one copied or made for it goes, and what a
// killed ExifTool write left beside the new name goes; the row keeps the files' new stamps. Only a
// photo that can no longer go back has its row (and a sidecar moving with it) follow it to the new
// name. The row keeps its id and its pending edits either way.
// Thread-safety: every function runs with the caller holding the catalog's `db` lock.
#pragma once

#include <cstdint>
#include <string>

#include "app/src/core/sqlite_db.h"

namespace phorvex {

// Creates `photo_renames`, or adds the columns an older catalog's table lacks.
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
  // Sidecar mode, no sidecar at the new sidecar path yet: the rename creates it from the photo.
  bool makes_sidecar = false;
  // Direct mode, no backup copy of the new name yet: one found there is this rename's.
  bool makes_backup = false;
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
