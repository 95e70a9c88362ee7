/*
 * Climbs from a folder towards the run's root by recursion, so a parent's row and id exist before
 * its child's row refers to them. The cache ends the climb early at a folder this run has already
 * written.
 */
#include "app/src/import/folder_rows.h"

#include <optional>

#include "app/src/core/utf8.h"
#include "app/src/images/file_extension.h"
#include "app/src/import/photo_paths.h"

namespace phorvex {

int64_t ensure_folder(Db& db, FolderCache& cache, const std::string& folder, const std::string& root) {
  if (auto it = cache.find(folder); it != cache.end()) return it->second;

  std::optional<int64_t> parent_id;
  if (folder != root) {
    std::optional<std::string> parent = parent_path(folder);
    // A folder without a usable parent leaves parent_id null, and a path that is its own parent
    // can't recurse forever.
    if (parent && *parent != folder && *parent != "/") {
      parent_id = ensure_folder(db, cache, *parent, root);
    }
  }
  std::optional<std::string_view> last = last_path_component(folder);
  const std::string path_text = lossy_utf8(folder);
  const std::string name = last ? lossy_utf8(*last) : path_text;

  db.prepare(
        "INSERT INTO folders (path, name, parent_id) VALUES (?1, ?2, ?3)\n"
        "ON CONFLICT(path) DO UPDATE SET\n"
        "name=excluded.name,\n"
        "parent_id=COALESCE(excluded.parent_id, folders.parent_id)")
      .bind(1, path_text)
      .bind(2, name)
      .bind(3, parent_id)
      .run();
  // The id is looked up by path because SQLite's last insert id doesn't change when the conflict
  // turns the insert into an update.
  Statement select = db.prepare("SELECT id FROM folders WHERE path = ?1");
  select.bind(1, path_text);
  int64_t id = query_row(select, [](Statement& row) { return row.get_int64(0); });
  cache.emplace(folder, id);
  return id;
}

}  // namespace phorvex
