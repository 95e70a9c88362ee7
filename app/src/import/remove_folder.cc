/*
 * Works out in memory which folders and photos lie under a top-level folder, then deletes that one
 * folder row. Photo ids and paths are read before the delete, because the rows holding them are
 * gone afterwards; the ids then drive the keeping of unsaved edits, the thumbnail clean-up and the
 * answer. Keeping the edits and deleting the folder share one savepoint, and thumbnails are
 * touched only after it has ended.
 */
#include "app/src/import/remove_folder.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/src/core/savepoint.h"
#include "app/src/import/removed_edits.h"
#include "app/src/thumbnails/thumbnail_maker.h"

namespace phorvex {

namespace {

// Whether the folder is top-level; throws "Folder not found" for any failure of the lookup.
bool is_top_level(Db& db, int64_t folder_id) {
  try {
    Statement stmt = db.prepare("SELECT parent_id IS NULL FROM folders WHERE id = ?1");
    stmt.bind(1, folder_id);
    return query_row(stmt, [](Statement& row) { return row.get_bool(0); });
  } catch (const Error&) {
    throw Error(kFolderNotFoundMessage);
  }
}

// Runs `read` on every row of `sql`; a row it can't read is left out.
template <typename F>
void for_each_row(Db& db, const char* sql, F&& read) {
  Statement stmt = db.prepare(sql);
  while (stmt.step()) {
    try {
      read(stmt);
    } catch (const Error&) {
    }
  }
}

}  // namespace

nlohmann::ordered_json remove_folder(CatalogState& state, int64_t folder_id) {
  return state.db.with([&](Db& db) {
    std::unordered_map<int64_t, std::string> photo_paths;
    for_each_row(db, "SELECT id, path FROM photos",
                 [&](Statement& row) { photo_paths.emplace(row.get_int64(0), row.get_text(1)); });
    // Both refusals, for an unknown id and for a subfolder, come before the first write.
    if (!is_top_level(db, folder_id)) throw Error(kOnlyTopLevelMessage);

    std::vector<std::pair<int64_t, std::optional<int64_t>>> folders;
    for_each_row(db, "SELECT id, parent_id FROM folders", [&](Statement& row) {
      folders.emplace_back(row.get_int64(0), row.get_optional_int64(1));
    });
    // Passes over the folder list repeat until one adds nothing, so rows may come in any order.
    // With folder 1 and the rows (3, parent 2), (2, parent 1), the first pass adds 2, the second
    // adds 3 and the third ends the loop. A cycle of parents ends too, since an id enters the set
    // once.
    std::unordered_set<int64_t> subtree{folder_id};
    for (size_t before = 0; before != subtree.size();) {
      before = subtree.size();
      for (const auto& [id, parent] : folders) {
        if (parent && subtree.count(*parent)) subtree.insert(id);
      }
    }

    std::vector<int64_t> removed;
    for_each_row(db, "SELECT id, folder_id FROM photos", [&](Statement& row) {
      std::optional<int64_t> folder = row.get_optional_int64(1);
      // A photo without a folder id belongs to no subtree and stays.
      if (folder && subtree.count(*folder)) removed.push_back(row.get_int64(0));
    });
    Statement root = db.prepare("SELECT path FROM folders WHERE id = ?1");
    root.bind(1, folder_id);
    const std::string root_path = query_row(root, [](const Statement& row) { return row.get_text(0); });
    // The photos' unsaved edits are kept, together with the delete, for the Undo's import.
    with_savepoint(db, [&] {
      keep_removed_edits(db, root_path, removed);
      db.prepare("DELETE FROM folders WHERE id = ?1").bind(1, folder_id).run();
    });
    for (int64_t id : removed) {
      if (auto it = photo_paths.find(id); it != photo_paths.end()) {
        delete_cached_thumbnail(state.thumbnails_dir, id, it->second);
      }
    }
    return nlohmann::ordered_json(removed);
  });
}

}  // namespace phorvex
