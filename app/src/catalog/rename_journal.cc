#include "app/src/catalog/rename_journal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <vector>

#include "app/src/core/savepoint.h"
#include "app/src/catalog/file_stamp.h"
#include "app/src/editing/disk_stamps.h"
#include "app/src/editing/no_replace_move.h"

namespace phorvex {

namespace {

bool entry_exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::vector<RenameJournalEntry> journal_entries(Db& db) {
  Statement select = db.prepare(
      "SELECT photo_id, old_path, new_path, sidecar_step, old_sidecar, new_sidecar "
      "FROM photo_renames ORDER BY photo_id");
  return query_all(select, [](Statement& row) {
    RenameJournalEntry e;
    e.photo_id = row.get_int64(0);
    e.old_path = row.get_text(1);
    e.new_path = row.get_text(2);
    e.sidecar = static_cast<SidecarStep>(row.get_int64(3));
    e.old_sidecar = row.get_text(4);
    e.new_sidecar = row.get_text(5);
    return e;
  });
}

// The photo reached its new name: the row follows it, and so does a moving sidecar still found
// under its old name.
void finish(Db& db, const RenameJournalEntry& e) {
  if (e.sidecar == SidecarStep::kMove && entry_exists(e.old_sidecar)) {
    move_without_replacing(e.old_sidecar, e.new_sidecar);
  }
  with_immediate_transaction(db, [&] {
    db.prepare("UPDATE photos SET path = ?1, filename = ?2 WHERE id = ?3")
        .bind(1, e.new_path)
        .bind(2, std::filesystem::path(e.new_path).filename().string())
        .bind(3, e.photo_id)
        .run();
    // The move and the name recorded in the file or sidecar were the program's own: the row
    // keeps the files' new stamps, so that the next save of the photo is not refused.
    write_photo_stamps(db, e.photo_id, photo_stamps_after_own_write(e.new_path, photo_stamps_in_catalog(db, e.photo_id)));
    clear_rename(db, e.photo_id);
  });
}

// The photo never left its old name: a sidecar that went ahead comes back, a copy made for the
// new name goes, and the row (which still names the old path) stays.
void roll_back(Db& db, const RenameJournalEntry& e, bool new_name_taken) {
  if (e.sidecar == SidecarStep::kMove && entry_exists(e.new_sidecar)) {
    move_without_replacing(e.new_sidecar, e.old_sidecar);
  } else if (e.sidecar == SidecarStep::kCopy && !new_name_taken) {
    ::unlink(e.new_sidecar.c_str());
  }
  clear_rename(db, e.photo_id);
}

}  // namespace

void run_rename_journal_migration(Db& db) {
  db.execute_batch(
      "CREATE TABLE IF NOT EXISTS photo_renames (\n"
      "    photo_id INTEGER PRIMARY KEY,\n"
      "    old_path TEXT NOT NULL,\n"
      "    new_path TEXT NOT NULL,\n"
      "    sidecar_step INTEGER NOT NULL DEFAULT 0,\n"
      "    old_sidecar TEXT NOT NULL DEFAULT '',\n"
      "    new_sidecar TEXT NOT NULL DEFAULT ''\n"
      ")");
}

void journal_rename(Db& db, const RenameJournalEntry& entry) {
  db.prepare(
        "INSERT OR REPLACE INTO photo_renames "
        "(photo_id, old_path, new_path, sidecar_step, old_sidecar, new_sidecar) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
      .bind(1, entry.photo_id)
      .bind(2, entry.old_path)
      .bind(3, entry.new_path)
      .bind(4, static_cast<int64_t>(entry.sidecar))
      .bind(5, entry.old_sidecar)
      .bind(6, entry.new_sidecar)
      .run();
}

void clear_rename(Db& db, int64_t photo_id) {
  db.prepare("DELETE FROM photo_renames WHERE photo_id = ?1").bind(1, photo_id).run();
}

size_t settle_unfinished_renames(Db& db) {
  size_t settled = 0;
  for (const RenameJournalEntry& e : journal_entries(db)) {
    const bool at_old = entry_exists(e.old_path);
    const bool at_new = entry_exists(e.new_path);
    try {
      if (!at_old && at_new) {
        finish(db, e);
      } else {
        // Still under the old name, or under neither (then a rescan finds it gone, as it would
        // have without the rename).
        roll_back(db, e, at_new);
      }
      ++settled;
    } catch (const Error& err) {
      std::cerr << "could not settle the interrupted rename of " << e.old_path << ": " << err.what()
                << std::endl;
    }
  }
  return settled;
}

}  // namespace phorvex
