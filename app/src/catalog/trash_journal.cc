/*
 * Keeps one row per photo in `photo_trash_moves`, with the files packed as JSON text, so replacing
 * or deleting an entry touches a single row. Writing and clearing let errors through, while the
 * two forget functions swallow `Error`, which leaves the entries to be read again later. Reading
 * tolerates damaged file lists, so one bad row does not hide the others.
 */
#include "app/src/catalog/trash_journal.h"

#include <nlohmann/json.hpp>

#include "app/src/core/error.h"
#include "app/src/core/savepoint.h"

namespace phorvex {

void run_trash_journal_migration(Db& db) {
  db.execute_batch(
      "CREATE TABLE IF NOT EXISTS photo_trash_moves (\n"
      "    photo_id INTEGER PRIMARY KEY,\n"
      "    direction INTEGER NOT NULL,\n"
      "    files TEXT NOT NULL\n"
      ")");
}

void journal_trash_move(Db& db, const TrashJournalEntry& entry) {
  nlohmann::json files = nlohmann::json::array();
  // Each pair becomes a two-element array: a photo with no Trash path yet is stored as
  // [["/lib/p1.jpg",""]]. Bytes that are not UTF-8 are replaced in the dump below, which would
  // otherwise throw.
  for (const auto& [former, trashed] : entry.files) files.push_back({former, trashed});
  db.prepare("INSERT OR REPLACE INTO photo_trash_moves (photo_id, direction, files) VALUES (?1, ?2, ?3)")
      .bind(1, entry.photo_id)
      .bind(2, static_cast<int64_t>(entry.direction))
      .bind(3, files.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))
      .run();
}

void clear_trash_move(Db& db, int64_t photo_id) {
  db.prepare("DELETE FROM photo_trash_moves WHERE photo_id = ?1").bind(1, photo_id).run();
}

void forget_trash_move(Db& db, int64_t photo_id) {
  try {
    clear_trash_move(db, photo_id);
  } catch (const Error&) {
  }
}

void forget_trash_moves(Db& db, const std::vector<int64_t>& photo_ids) {
  if (photo_ids.empty()) return;
  try {
    with_immediate_transaction(db, [&] {
      Statement clear = db.prepare("DELETE FROM photo_trash_moves WHERE photo_id = ?1");
      for (int64_t id : photo_ids) {
        clear.bind(1, id).run();
        // SQLite refuses new bindings on a statement that has been stepped and not reset.
        clear.reset();
      }
    });
  } catch (const Error&) {
  }
}

std::vector<TrashJournalEntry> trash_journal_entries(Db& db) {
  Statement select = db.prepare("SELECT photo_id, direction, files FROM photo_trash_moves ORDER BY photo_id");
  return query_all(select, [](Statement& row) {
    TrashJournalEntry e;
    e.photo_id = row.get_int64(0);
    e.direction = static_cast<TrashDirection>(row.get_int64(1));
    // With exceptions off, unparsable text gives a discarded value, which is no array: the entry
    // is still returned, with no files.
    const nlohmann::json files = nlohmann::json::parse(row.get_text(2), nullptr, false);
    if (files.is_array()) {
      for (const nlohmann::json& file : files) {
        if (file.is_array() && file.size() == 2 && file[0].is_string() && file[1].is_string()) {
          e.files.emplace_back(file[0].get<std::string>(), file[1].get<std::string>());
        }
      }
    }
    return e;
  });
}

}  // namespace phorvex
