#include "app/src/trash/trash_photos.h"

#include <filesystem>
#include <optional>
#include <unordered_set>

#include "app/platform/desktop_trash.h"
#include "app/platform/quit_request.h"
#include "app/src/editing/disk_stamps.h"
#include "app/src/thumbnails/thumbnail_maker.h"
#include "app/src/trash/companion_files.h"
#include "app/src/trash/row_snapshot.h"
#include "app/src/trash/trash_batch.h"

namespace phorvex {

namespace {

struct PhotoToTrash {
  int64_t id;
  std::string path;
};

// The photos the ids name, each once, in the order of their first mention; ids without a
// readable row are passed over.
std::vector<PhotoToTrash> photos_to_trash(Db& db, const std::vector<int64_t>& photo_ids) {
  std::vector<PhotoToTrash> photos;
  std::unordered_set<int64_t> seen;
  for (int64_t id : photo_ids) {
    if (!seen.insert(id).second) continue;
    try {
      Statement stmt = db.prepare("SELECT path FROM photos WHERE id = ?1");
      stmt.bind(1, id);
      photos.push_back({id, query_row(stmt, [](Statement& row) { return row.get_text(0); })});
    } catch (const Error&) {
    }
  }
  return photos;
}

RowSnapshot read_snapshot(Db& db, int64_t id) {
  Statement stmt = db.prepare("SELECT * FROM photos WHERE id = ?1");
  stmt.bind(1, id);
  return query_row(stmt, [](Statement& row) { return read_row_as_pairs(row); });
}

std::vector<int64_t> read_keyword_ids(Db& db, int64_t id) {
  Statement stmt = db.prepare("SELECT keyword_id FROM photo_keywords WHERE photo_id = ?1");
  stmt.bind(1, id);
  return query_all(stmt, [](Statement& row) { return row.get_int64(0); });
}

// The photo's rows of the pending-edits record (which fields and whether its keywords wait to be
// saved, with the values its file holds).
std::vector<RowSnapshot> read_pending_rows(Db& db, int64_t id) {
  Statement stmt = db.prepare("SELECT * FROM photo_pending_edits WHERE photo_id = ?1");
  stmt.bind(1, id);
  return query_all(stmt, [](Statement& row) { return read_row_as_pairs(row); });
}

// Puts the files of a photo whose row could not be deleted back where they were.
void put_back(const std::vector<MovedFile>& moved) {
  for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
    put_back_from_trash(it->trash_path, it->former_path);
  }
}

}  // namespace

nlohmann::ordered_json trash_failure(const std::string& path, const std::string& reason) {
  nlohmann::ordered_json failure;
  failure["filename"] = std::filesystem::path(path).filename().string();
  failure["reason"] = reason;
  return failure;
}

nlohmann::ordered_json trash_photos(CatalogState& state, const std::vector<int64_t>& photo_ids) {
  return trash_photos(state, photo_ids, move_to_trash);
}

nlohmann::ordered_json trash_photos(CatalogState& state, const std::vector<int64_t>& photo_ids,
                                    const TrashMover& move) {
  return state.db.with([&](Db& db) {
    std::vector<TrashedPhoto> trashed;
    nlohmann::ordered_json failures = nlohmann::ordered_json::array();
    CompanionFinder finder;

    const std::vector<PhotoToTrash> photos = photos_to_trash(db, photo_ids);
    std::optional<std::string> stopped;
    for (size_t i = 0; i < photos.size(); ++i) {
      // A request to stop ends the batch between two photos; the rest stay in the library.
      if (quit_requested()) {
        stopped = stopped_after("move to the Trash", i, photos.size(), "photos");
        break;
      }
      const PhotoToTrash& photo = photos[i];
      TrashedPhoto record;
      record.photo_id = photo.id;
      try {
        record.row = read_snapshot(db, photo.id);
        record.keyword_ids = read_keyword_ids(db, photo.id);
        record.pending_rows = read_pending_rows(db, photo.id);
      } catch (const Error& e) {
        failures.push_back(trash_failure(photo.path, e.what()));
        continue;
      }

      const std::vector<std::string> companions = finder.companions(photo.path);
      record.files_unchanged = photo_files_unchanged(db, photo.id, photo.path);

      try {
        record.moved_files.push_back(moved_file(photo.path, move(photo.path)));
      } catch (const Error& e) {
        failures.push_back(trash_failure(photo.path, e.what()));
        continue;
      }
      for (const std::string& companion : companions) {
        try {
          record.moved_files.push_back(moved_file(companion, move(companion)));
        } catch (const Error&) {
          // stays beside where the photo was; the batch doesn't list it
        }
      }

      try {
        db.prepare("DELETE FROM photos WHERE id = ?1").bind(1, photo.id).run();
      } catch (const Error& e) {
        put_back(record.moved_files);
        failures.push_back(trash_failure(photo.path, e.what()));
        continue;
      }
      delete_cached_thumbnail(state.thumbnails_dir, photo.id, photo.path);
      for (const MovedFile& file : record.moved_files) finder.left(file.former_path);
      trashed.push_back(std::move(record));
    }

    nlohmann::ordered_json trashed_ids = nlohmann::ordered_json::array();
    for (const TrashedPhoto& photo : trashed) trashed_ids.push_back(photo.photo_id);
    std::optional<uint64_t> token;
    if (!trashed.empty()) {
      token = state.trash_undo.with(
          [&](TrashUndoStore& store) { return push_undo_batch(store, std::move(trashed)); });
    }

    nlohmann::ordered_json result;
    result["trashedIds"] = std::move(trashed_ids);
    result["failures"] = std::move(failures);
    result["undoToken"] = token ? nlohmann::ordered_json(*token) : nlohmann::ordered_json(nullptr);
    if (stopped) result["stopped"] = *stopped;
    return result;
  });
}

}  // namespace phorvex
