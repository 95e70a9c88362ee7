// The Trash journal: while a photo's files move to the Trash, or back from it on an undo, the
// table `photo_trash_moves` says which photo and which files, written before the first move and
// deleted together with the row change (the row's deletion, or its re-creation), so the two are
// one step for anyone who looks at the catalog and the disk afterwards. An entry that outlives its
// step (the process died in between) is settled at the next start (settle_trash_moves.h).
// Thread-safety: every function runs with the caller holding the catalog's `db` lock.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/src/core/sqlite_db.h"

namespace phorvex {

// Creates `photo_trash_moves` when the catalog lacks it.
void run_trash_journal_migration(Db& db);

enum class TrashDirection : int64_t {
  kToTrash = 1,    // the photo's files go to the Trash and its row is deleted
  kFromTrash = 2,  // an undo: the files come back and the row is made again
};

struct TrashJournalEntry {
  int64_t photo_id = 0;
  TrashDirection direction = TrashDirection::kToTrash;
  // (former path, path in the Trash): the photo file first, then its companions. Going to the
  // Trash, only the photo is listed (its companions are found by the same rule when it moves),
  // and where it will land is not known yet and is empty.
  std::vector<std::pair<std::string, std::string>> files;
};

// Writes (or replaces) the photo's entry; committed on its own unless the caller has a
// transaction open. Throws SqliteError.
void journal_trash_move(Db& db, const TrashJournalEntry& entry);

// Deletes the photo's entry. Throws SqliteError.
void clear_trash_move(Db& db, int64_t photo_id);

// clear_trash_move for a step that ended without its row change (nothing moved, or everything was
// put back): a failure is dropped, and the next start finds the files as they are and settles.
void forget_trash_move(Db& db, int64_t photo_id);

// forget_trash_move for many photos at once, in one transaction (a batch stopped half-way).
void forget_trash_moves(Db& db, const std::vector<int64_t>& photo_ids);

// Every entry, by photo id. Throws SqliteError.
std::vector<TrashJournalEntry> trash_journal_entries(Db& db);

}  // namespace phorvex
