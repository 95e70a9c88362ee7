#include "app/src/trash/trash_photos.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "app/platform/desktop_trash.h"
#include "app/platform/quit_request.h"
#include "app/src/catalog/listed_ids.h"
#include "app/src/catalog/photo.h"
#include "app/src/catalog/trash_journal.h"
#include "app/src/core/savepoint.h"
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
  std::optional<std::string> failure;  // why the photo can't be looked up
};

// The photos the ids name, each once, in the order of their first mention, read with one query.
// An id without a row fails with "Photo not found"; a catalog that can't be read fails each id
// with its reason. A list longer than the catalog's photos is refused.
std::vector<PhotoToTrash> photos_to_trash(Db& db, const std::vector<int64_t>& photo_ids) {
  std::vector<PhotoToTrash> photos;
  try {
    const ListedIds listed = ListedIds::photos(db, photo_ids);
    std::unordered_map<int64_t, std::string> paths;
    Statement stmt = db.prepare("SELECT p.id, p.path FROM temp.listed_ids l JOIN photos p ON p.id = l.id");
    while (stmt.step()) {
      // A path that isn't text can't name a file to move: it fails like a missing row.
      if (stmt.column_type(1) == SQLITE_TEXT) paths.emplace(stmt.get_int64(0), stmt.get_text(1));
    }
    photos.reserve(listed.ids().size());
    for (int64_t id : listed.ids()) {
      auto it = paths.find(id);
      if (it != paths.end()) {
        photos.push_back({id, std::move(it->second), std::nullopt});
      } else {
        photos.push_back({id, "", kPhotoNotFoundMessage});
      }
    }
  } catch (const SqliteError& e) {
    photos.clear();
    std::unordered_set<int64_t> seen;
    for (int64_t id : photo_ids) {
      if (seen.insert(id).second) photos.push_back({id, "", catalog_failure_reason(e)});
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

std::string catalog_failure_reason(const Error& e) {
  if (const auto* sqlite = dynamic_cast<const SqliteError*>(&e)) {
    const int code = sqlite->code() & 0xff;
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED) return kCatalogInUseReason;
  }
  return e.what();
}

nlohmann::ordered_json trash_failure(int64_t photo_id, const std::string& path, const std::string& reason) {
  nlohmann::ordered_json failure;
  failure["photoId"] = photo_id;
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

    // Every photo's row as it is, before anything moves.
    std::vector<PhotoToTrash> photos = photos_to_trash(db, photo_ids);
    std::optional<std::string> stopped;
    std::vector<TrashedPhoto> records(photos.size());
    for (size_t i = 0; i < photos.size(); ++i) {
      if (photos[i].failure) continue;
      records[i].photo_id = photos[i].id;
      try {
        records[i].row = read_snapshot(db, photos[i].id);
        records[i].keyword_ids = read_keyword_ids(db, photos[i].id);
        records[i].pending_rows = read_pending_rows(db, photos[i].id);
      } catch (const Error& e) {
        photos[i].failure = catalog_failure_reason(e);
      }
    }
    // The moves are written down, all at once, before anything moves: a catalog that can't
    // record them (in use by another program, read-only, its disk full) leaves the photos where
    // they are.
    const bool any = std::any_of(photos.begin(), photos.end(), [](const PhotoToTrash& p) { return !p.failure; });
    try {
      if (any) with_immediate_transaction(db, [&] {
        for (const PhotoToTrash& photo : photos) {
          if (!photo.failure) journal_trash_move(db, {photo.id, TrashDirection::kToTrash, {{photo.path, ""}}});
        }
      });
    } catch (const Error& e) {
      for (PhotoToTrash& photo : photos) {
        if (!photo.failure) photo.failure = catalog_failure_reason(e);
      }
    }

    for (size_t i = 0; i < photos.size(); ++i) {
      // A request to stop ends the batch between two photos; the rest stay in the library, their
      // journal entries cleared together.
      if (quit_requested()) {
        stopped = stopped_after("move to the Trash", i, photos.size(), "photos");
        std::vector<int64_t> not_moved;
        for (size_t rest = i; rest < photos.size(); ++rest) {
          if (!photos[rest].failure) not_moved.push_back(photos[rest].id);
        }
        forget_trash_moves(db, not_moved);
        break;
      }
      const PhotoToTrash& photo = photos[i];
      if (photo.failure) {
        failures.push_back(trash_failure(photo.id, photo.path, *photo.failure));
        continue;
      }
      TrashedPhoto& record = records[i];
      const std::vector<std::string> companions = finder.companions(photo.path);
      record.files_unchanged = photo_files_unchanged(db, photo.id, photo.path);

      try {
        record.moved_files.push_back(moved_file(photo.path, move(photo.path)));
      } catch (const Error& e) {
        forget_trash_move(db, photo.id);
        failures.push_back(trash_failure(photo.id, photo.path, e.what()));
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
        with_immediate_transaction(db, [&] {
          db.prepare("DELETE FROM photos WHERE id = ?1").bind(1, photo.id).run();
          clear_trash_move(db, photo.id);
        });
      } catch (const Error& e) {
        put_back(record.moved_files);
        forget_trash_move(db, photo.id);
        failures.push_back(trash_failure(photo.id, photo.path, catalog_failure_reason(e)));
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
