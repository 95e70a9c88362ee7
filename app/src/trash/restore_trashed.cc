#include "app/src/trash/restore_trashed.h"

#include <cerrno>
#include <string>

#include "app/platform/desktop_trash.h"
#include "app/src/core/error.h"
#include "app/src/core/savepoint.h"
#include "app/src/editing/disk_stamps.h"
#include "app/src/trash/row_snapshot.h"
#include "app/src/trash/trash_batch.h"
#include "app/src/trash/trash_photos.h"

namespace phorvex {

namespace {

// "INSERT INTO {table} (a, b, ...) VALUES (?1, ?2, ...)" with the snapshot's values bound.
void insert_row(Db& db, const char* table, const RowSnapshot& row) {
  std::string columns;
  std::string params;
  for (size_t i = 0; i < row.size(); ++i) {
    if (i > 0) {
      columns += ", ";
      params += ", ";
    }
    columns += row[i].first;
    params += "?" + std::to_string(i + 1);
  }
  Statement stmt =
      db.prepare(std::string("INSERT INTO ") + table + " (" + columns + ") VALUES (" + params + ")");
  for (size_t i = 0; i < row.size(); ++i) bind_sql_value(stmt, static_cast<int>(i + 1), row[i].second);
  stmt.run();
}

void link_keywords(Db& db, int64_t photo_id, const std::vector<int64_t>& keyword_ids) {
  for (int64_t keyword_id : keyword_ids) {
    try {
      db.prepare("INSERT OR IGNORE INTO photo_keywords (photo_id, keyword_id) VALUES (?1, ?2)")
          .bind(1, photo_id)
          .bind(2, keyword_id)
          .run();
    } catch (const Error&) {
      // a keyword deleted since is simply not linked
    }
  }
}

}  // namespace

nlohmann::ordered_json restore_trashed(CatalogState& state, uint64_t token) {
  return state.db.with([&](Db& db) {
    std::optional<TrashBatch> batch = state.trash_undo.with(
        [&](TrashUndoStore& store) { return take_undo_batch(store, token); });
    if (!batch) throw Error(kNothingToUndoMessage);

    nlohmann::ordered_json restored = nlohmann::ordered_json::array();
    nlohmann::ordered_json failures = nlohmann::ordered_json::array();
    uint64_t needs_rescan = 0;
    for (const TrashedPhoto& photo : batch->photos) {
      if (photo.moved_files.empty()) continue;
      const MovedFile& file = photo.moved_files.front();
      const int err = put_back_from_trash(file.trash_path, file.former_path);
      if (err == EEXIST) {
        failures.push_back(trash_failure(file.former_path, kSomethingIsThereMessage));
      } else if (err != 0) {
        failures.push_back(trash_failure(file.former_path, system_error_text(err)));
      }
      for (size_t i = 1; i < photo.moved_files.size(); ++i) {
        put_back_from_trash(photo.moved_files[i].trash_path, photo.moved_files[i].former_path);
      }
      if (err != 0) continue;

      try {
        with_savepoint(db, [&] {
          insert_row(db, "photos", photo.row);
          // The pending edits come back with the row, so the next save writes what it would
          // have written before the photo went to the Trash.
          for (const RowSnapshot& pending : photo.pending_rows) {
            insert_row(db, "photo_pending_edits", pending);
          }
          // The moves back changed the files' change times (and a copy between disks their
          // inodes): files that were as the row read them keep the stamps they have now.
          restamp_after_own_write(db, photo.photo_id, file.former_path, photo.files_unchanged);
        });
      } catch (const Error&) {
        needs_rescan += 1;
        continue;
      }
      link_keywords(db, photo.photo_id, photo.keyword_ids);
      restored.push_back(photo.photo_id);
    }

    nlohmann::ordered_json result;
    result["restoredIds"] = std::move(restored);
    result["needsRescan"] = needs_rescan;
    result["failures"] = std::move(failures);
    return result;
  });
}

}  // namespace phorvex
