#include "app/src/trash/restore_trashed.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/platform/desktop_trash.h"
#include "app/src/catalog/trash_journal.h"
#include "app/src/core/error.h"
#include "app/src/core/savepoint.h"
#include "app/src/editing/disk_stamps.h"
#include "app/src/exiftool/sidecar_file.h"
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

// How one photo's undo went.
enum class Restored {
  kRow,         // its file is back and its row with it: done
  kFileOnly,    // its file is back, its row couldn't be made (counted in needsRescan)
  kNotBack,     // its file is still in the Trash (reported as a failure)
  kGone,        // its file has left the Trash and isn't back (reported as a failure)
};

// Puts the photo file back. A file already at its place is fine when it is the one the Trash held
// (the file manager put it back); another file there is refused. Answers 0 or the errno.
int put_photo_back(const MovedFile& file) {
  struct stat st;
  if (::lstat(file.former_path.c_str(), &st) == 0) {
    return is_same_file(file, file.former_path) ? 0 : EEXIST;
  }
  const int err = put_back_from_trash(file.trash_path, file.former_path);
  if (err == EEXIST && is_same_file(file, file.former_path)) return 0;
  return err;
}

bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Whether the item is no longer in the Trash (the Trash was emptied, or the file taken out by
// hand) while its disk is there: nothing can bring it back any more. An unplugged card, whose
// Trash and photo folder are both out of reach, may still come back.
bool left_the_trash(const MovedFile& file) {
  if (exists(file.trash_path)) return false;
  const std::filesystem::path trash(file.trash_path), former(file.former_path);
  return exists(trash.parent_path().string()) || exists(former.parent_path().string());
}

// Whether two files hold the same bytes.
bool same_content(const std::string& a, const std::string& b) {
  std::error_code ec;
  if (std::filesystem::file_size(a, ec) != std::filesystem::file_size(b, ec) || ec) return false;
  std::ifstream first(a, std::ios::binary), second(b, std::ios::binary);
  if (!first || !second) return false;
  return std::equal(std::istreambuf_iterator<char>(first), std::istreambuf_iterator<char>(),
                    std::istreambuf_iterator<char>(second), std::istreambuf_iterator<char>());
}

// Puts a companion (backup, sidecar) back where there is room. Answers whether its place holds a
// copy of it (the sidecar the other half of a pair was given when it came back first): then it has
// no use left in the Trash, and goes once the photo's row is back.
bool put_companion_back(const MovedFile& file) {
  return put_back_from_trash(file.trash_path, file.former_path) == EEXIST &&
         same_content(file.trash_path, file.former_path);
}

// Writes down the moves back of every photo of the batch, all at once, before anything moves.
// Answers the failure's reason when the catalog can't record them.
std::optional<std::string> journal_moves_back(Db& db, const TrashBatch& batch) {
  try {
    with_immediate_transaction(db, [&] {
      for (const TrashedPhoto& photo : batch.photos) {
        if (photo.moved_files.empty()) continue;
        TrashJournalEntry entry{photo.photo_id, TrashDirection::kFromTrash, {}};
        for (const MovedFile& moved : photo.moved_files) entry.files.emplace_back(moved.former_path, moved.trash_path);
        journal_trash_move(db, entry);
      }
    });
  } catch (const Error& e) {
    return catalog_failure_reason(e);
  }
  return std::nullopt;
}

Restored restore_photo(Db& db, const TrashedPhoto& photo, nlohmann::ordered_json& failures) {
  const MovedFile& file = photo.moved_files.front();
  const int err = put_photo_back(file);
  if (err == EEXIST) {
    failures.push_back(trash_failure(photo.photo_id, file.former_path, kSomethingIsThereMessage));
  } else if (err != 0) {
    failures.push_back(trash_failure(photo.photo_id, file.former_path, system_error_text(err)));
  }
  std::vector<std::string> copies_in_place;
  for (size_t i = 1; i < photo.moved_files.size(); ++i) {
    if (put_companion_back(photo.moved_files[i])) copies_in_place.push_back(photo.moved_files[i].trash_path);
  }
  if (err != 0) {
    forget_trash_move(db, photo.photo_id);
    return left_the_trash(file) ? Restored::kGone : Restored::kNotBack;
  }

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
      link_keywords(db, photo.photo_id, photo.keyword_ids);
      clear_trash_move(db, photo.photo_id);
    });
  } catch (const Error&) {
    // The file is back without its row: a rescan of its folder adds it.
    forget_trash_move(db, photo.photo_id);
    return Restored::kFileOnly;
  }
  for (const std::string& copy : copies_in_place) discard_from_trash(copy);
  return Restored::kRow;
}

// A sidecar in the Trash that a photo of the same name (the other half of a raw-and-JPEG pair)
// took along: the photo's folder path with its stem and ".xmp", and the item.
struct TrashedSidecar {
  std::string key;  // sidecar_path() of the photo that took it
  MovedFile file;
};

void collect_sidecars(const TrashedPhoto& photo, std::vector<TrashedSidecar>& out) {
  if (photo.moved_files.empty()) return;
  const std::string key = sidecar_path(photo.moved_files.front().former_path);
  for (const MovedFile* sidecar : moved_sidecars(photo)) out.push_back({key, *sidecar});
}

// A photo that came back without a sidecar while the sidecar it shares with its pair is in the
// Trash (the pair took it along) gets a copy of it, so its saved values come back with it.
// Whether a copy was made.
bool copy_shared_sidecar(const std::string& photo_path, const std::vector<TrashedSidecar>& trashed) {
  if (find_sidecar(photo_path)) return false;
  const std::string key = sidecar_path(photo_path);
  for (const TrashedSidecar& sidecar : trashed) {
    if (sidecar.key != key || !exists(sidecar.file.trash_path)) continue;
    return copy_no_replace(sidecar.file.trash_path, sidecar.file.former_path) == 0;
  }
  return false;
}

// A photo back at its place: its row when it has one again, and whether its files were as the
// row read them when they went to the Trash.
struct PhotoBack {
  std::string path;
  std::optional<int64_t> photo_id;
  bool files_unchanged = false;
};

}  // namespace

nlohmann::ordered_json restore_trashed(CatalogState& state, uint64_t token) {
  return state.db.with([&](Db& db) {
    // The batch leaves the store while its files move; what doesn't come back returns to it.
    // The other batches' sidecars, newest first, are where a shared sidecar may be.
    std::vector<TrashedSidecar> elsewhere;
    std::optional<TrashBatch> batch = state.trash_undo.with([&](TrashUndoStore& store) {
      std::optional<TrashBatch> taken = take_undo_batch(store, token);
      if (taken) {
        for (auto it = store.batches.rbegin(); it != store.batches.rend(); ++it) {
          for (const TrashedPhoto& photo : (*it)->photos) collect_sidecars(photo, elsewhere);
        }
      }
      return taken;
    });
    if (!batch) throw Error(kNothingToUndoMessage);

    nlohmann::ordered_json restored = nlohmann::ordered_json::array();
    nlohmann::ordered_json failures = nlohmann::ordered_json::array();
    uint64_t needs_rescan = 0;
    TrashBatch kept{batch->token, {}};
    std::vector<PhotoBack> back;
    // A catalog that can't record the moves back (in use by another program, read-only) leaves
    // every photo in the Trash, and the undo can be tried again.
    const std::optional<std::string> unrecorded = journal_moves_back(db, *batch);
    for (TrashedPhoto& photo : batch->photos) {
      if (photo.moved_files.empty()) continue;
      if (unrecorded) {
        failures.push_back(trash_failure(photo.photo_id, photo.moved_files.front().former_path, *unrecorded));
        kept.photos.push_back(std::move(photo));
        continue;
      }
      switch (restore_photo(db, photo, failures)) {
        case Restored::kRow:
          restored.push_back(photo.photo_id);
          back.push_back({photo.moved_files.front().former_path, photo.photo_id, photo.files_unchanged});
          break;
        case Restored::kFileOnly:
          needs_rescan += 1;
          back.push_back({photo.moved_files.front().former_path, std::nullopt, false});
          kept.photos.push_back(std::move(photo));
          break;
        case Restored::kNotBack:
          kept.photos.push_back(std::move(photo));
          break;
        case Restored::kGone:
          break;
      }
    }

    std::vector<TrashedSidecar> trashed;
    for (const TrashedPhoto& photo : kept.photos) collect_sidecars(photo, trashed);
    trashed.insert(trashed.end(), elsewhere.begin(), elsewhere.end());
    for (const PhotoBack& photo : back) {
      // The copy is the program's own write: the row keeps its stamp, as after a save.
      if (copy_shared_sidecar(photo.path, trashed) && photo.photo_id) {
        restamp_after_own_write(db, *photo.photo_id, photo.path, photo.files_unchanged);
      }
    }

    if (!kept.photos.empty()) {
      state.trash_undo.with([&](TrashUndoStore& store) { return_undo_batch(store, std::move(kept)); });
    }

    nlohmann::ordered_json result;
    result["restoredIds"] = std::move(restored);
    result["needsRescan"] = needs_rescan;
    result["failures"] = std::move(failures);
    return result;
  });
}

}  // namespace phorvex
