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
      "SELECT photo_id, old_path, new_path, sidecar_step, old_sidecar, new_sidecar, makes_sidecar, makes_backup "
      "FROM photo_renames ORDER BY photo_id");
  return query_all(select, [](Statement& row) {
    RenameJournalEntry e;
    e.photo_id = row.get_int64(0);
    e.old_path = row.get_text(1);
    e.new_path = row.get_text(2);
    e.sidecar = static_cast<SidecarStep>(row.get_int64(3));
    e.old_sidecar = row.get_text(4);
    e.new_sidecar = row.get_text(5);
    e.makes_sidecar = row.get_int64(6) != 0;
    e.makes_backup = row.get_int64(7) != 0;
    return e;
  });
}

std::string backup_of(const std::string& path) { return path + "_original"; }

// What an ExifTool write killed at the new name left there: its temporary, empty or partly
// written, which would make every later write of that file fail. Only a regular file of this
// user's goes.
void remove_killed_write_temporary(const std::string& file) {
  if (file.empty()) return;
  const std::string temporary = file + "_exiftool_tmp";
  struct stat st {};
  if (::lstat(temporary.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
    ::unlink(temporary.c_str());
  }
}

void keep_own_stamps(Db& db, const RenameJournalEntry& e, const std::string& path) {
  // The moves and whatever ExifTool wrote were the program's own: the row keeps the files' new
  // stamps, so that the next save of the photo is not refused.
  write_photo_stamps(db, e.photo_id, photo_stamps_after_own_write(path, photo_stamps_in_catalog(db, e.photo_id)));
}

// The photo can't go back under its old name: the row follows it, and so does a moving sidecar
// still found under its old name.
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
    keep_own_stamps(db, e, e.new_path);
    clear_rename(db, e.photo_id);
  });
}

// The photo is back under its old name (or never left it): a sidecar that went ahead comes back,
// a copy made for the new name goes, and the row (which still names the old path) stays.
void roll_back(Db& db, const RenameJournalEntry& e, bool new_name_taken) {
  if (e.sidecar == SidecarStep::kMove && entry_exists(e.new_sidecar) && !entry_exists(e.old_sidecar)) {
    move_without_replacing(e.new_sidecar, e.old_sidecar);
  } else if (e.sidecar == SidecarStep::kCopy && !new_name_taken) {
    ::unlink(e.new_sidecar.c_str());
  }
  clear_rename(db, e.photo_id);
}

// Puts back a photo that reached its new name (or whose write there was cut short with the photo
// set aside as its backup) before its row did; answers whether it is under its old name again.
// What the rename made at the new name goes with it: the sidecar created from the photo, the
// killed write's temporaries, the backup copy (back beside the old name, unless one is there).
bool put_back(const RenameJournalEntry& e, bool at_new) {
  const std::string new_backup = backup_of(e.new_path);
  const bool backup_is_ours = e.makes_backup && entry_exists(new_backup);
  // A direct write killed between ExifTool's two renames leaves the photo as its backup alone.
  const std::string& from = at_new ? e.new_path : new_backup;
  if (!at_new && !backup_is_ours) return false;
  if (move_without_replacing(from, e.old_path) != 0) return false;
  remove_killed_write_temporary(e.new_path);
  remove_killed_write_temporary(e.new_sidecar);
  if (e.makes_sidecar) ::unlink(e.new_sidecar.c_str());
  if (at_new && backup_is_ours && move_without_replacing(new_backup, backup_of(e.old_path)) != 0) {
    ::unlink(new_backup.c_str());
  }
  return true;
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
      "    new_sidecar TEXT NOT NULL DEFAULT '',\n"
      "    makes_sidecar INTEGER NOT NULL DEFAULT 0,\n"
      "    makes_backup INTEGER NOT NULL DEFAULT 0\n"
      ")");
  for (const char* column : {"makes_sidecar", "makes_backup"}) {
    try {
      db.execute_batch(std::string("ALTER TABLE photo_renames ADD COLUMN ") + column + " INTEGER NOT NULL DEFAULT 0");
    } catch (const SqliteError& e) {
      if (std::string(e.what()).find("duplicate column name") == std::string::npos) throw;
    }
  }
}

void journal_rename(Db& db, const RenameJournalEntry& entry) {
  db.prepare(
        "INSERT OR REPLACE INTO photo_renames "
        "(photo_id, old_path, new_path, sidecar_step, old_sidecar, new_sidecar, makes_sidecar, makes_backup) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
      .bind(1, entry.photo_id)
      .bind(2, entry.old_path)
      .bind(3, entry.new_path)
      .bind(4, static_cast<int64_t>(entry.sidecar))
      .bind(5, entry.old_sidecar)
      .bind(6, entry.new_sidecar)
      .bind(7, static_cast<int64_t>(entry.makes_sidecar))
      .bind(8, static_cast<int64_t>(entry.makes_backup))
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
      if (at_old) {
        // The photo never left its old name (whatever is at the new one is not its).
        roll_back(db, e, at_new);
      } else if (put_back(e, at_new)) {
        with_immediate_transaction(db, [&] {
          keep_own_stamps(db, e, e.old_path);
          roll_back(db, e, false);
        });
      } else if (at_new) {
        finish(db, e);
      } else {
        // Under neither name: a rescan finds it gone, as it would have without the rename.
        roll_back(db, e, false);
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
