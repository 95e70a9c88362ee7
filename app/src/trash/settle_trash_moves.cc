/*
 * Works through the Trash journal one entry at a time, comparing the recorded paths with the disk
 * and the catalog. The entry's direction picks the path: towards the Trash the photo file decides,
 * on the way back the row does. The entry is cleared only after the files are dealt with, so a run
 * cut short again meets it at the next start.
 */
#include "app/src/trash/settle_trash_moves.h"

#include <sys/stat.h>

#include <iostream>

#include "app/platform/desktop_trash.h"
#include "app/src/catalog/trash_journal.h"
#include "app/src/core/savepoint.h"
#include "app/src/thumbnails/thumbnail_maker.h"
#include "app/src/trash/companion_files.h"

namespace phorvex {

namespace {

// Looks at the link itself, so a symbolic link whose target is gone still counts as there.
bool entry_exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// A failed move is logged and not passed on, so one stuck file doesn't stop the rest of the entry
// from being settled.
void trash_if_there(const std::string& path) {
  if (!entry_exists(path)) return;
  try {
    move_to_trash(path);
  } catch (const Error& e) {
    std::cerr << "could not move " << path << " to the Trash: " << e.what() << std::endl;
  }
}

void settle_to_trash(Db& db, const TrashJournalEntry& e, const std::filesystem::path& thumbnails_dir) {
  // The photo is the first file of an entry; the caller has ruled out an empty list.
  const std::string& photo = e.files.front().first;
  if (entry_exists(photo)) {
    // The photo never left: its companions, which follow it, never did either.
    clear_trash_move(db, e.photo_id);
    return;
  }
  // Its companions follow it, as the move would have taken them.
  CompanionFinder finder;
  for (const std::string& companion : finder.companions(photo)) trash_if_there(companion);
  // Row and entry go together or not at all: an entry cleared alone would leave a row without a
  // file that no later start looks at.
  with_immediate_transaction(db, [&] {
    db.prepare("DELETE FROM photos WHERE id = ?1").bind(1, e.photo_id).run();
    clear_trash_move(db, e.photo_id);
  });
  delete_cached_thumbnail(thumbnails_dir, e.photo_id, photo);
}

void settle_from_trash(Db& db, const TrashJournalEntry& e) {
  const bool row_back = db.prepare("SELECT 1 FROM photos WHERE id = ?1").bind(1, e.photo_id).step();
  if (!row_back) {
    // What came back (in its place, no longer in the Trash) goes there again.
    for (const auto& [former, trashed] : e.files) {
      // While the Trash still holds the item, whatever is at the former path is not what came
      // back, so it is left alone.
      if (!entry_exists(trashed)) trash_if_there(former);
    }
  }
  clear_trash_move(db, e.photo_id);
}

}  // namespace

size_t settle_unfinished_trash_moves(Db& db, const std::filesystem::path& thumbnails_dir) {
  size_t settled = 0;
  for (const TrashJournalEntry& e : trash_journal_entries(db)) {
    try {
      if (e.files.empty()) {
        clear_trash_move(db, e.photo_id);
      } else if (e.direction == TrashDirection::kToTrash) {
        settle_to_trash(db, e, thumbnails_dir);
      } else {
        settle_from_trash(db, e);
      }
      ++settled;
    } catch (const Error& err) {
      std::cerr << "could not settle the interrupted move to or from the Trash of photo " << e.photo_id << ": "
                << err.what() << std::endl;
    }
  }
  return settled;
}

}  // namespace phorvex
