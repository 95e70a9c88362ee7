/*
 * Copies pending edits into a temporary table before their photos are deleted, and writes them
 * back once the same paths are in the catalog again. Rows are matched by path, since a photo
 * imported anew need not get its old id. Each row holds one field, or the whole keyword list as
 * JSON text, under a removal number that decides which entries age out. Both entry points create
 * the table if needed, so either may come first on a connection.
 */
#include "app/src/import/removed_edits.h"

#include <map>
#include <set>
#include <nlohmann/json.hpp>
#include <string_view>

#include "app/src/catalog/pending_edits.h"
#include "app/src/catalog/photo_keyword_map.h"
#include "app/src/core/error.h"
#include "app/src/core/savepoint.h"
#include "app/src/editing/editable_field.h"
#include "app/src/editing/restore_values.h"

namespace phorvex {

namespace {

// The value column has no declared type, so SQLite converts nothing on insert and a number or a
// text comes back as the type it was stored with.
void create_table(Db& db) {
  db.execute_batch(
      "CREATE TEMP TABLE IF NOT EXISTS removed_pending_edits (\n"
      "    removal INTEGER NOT NULL,\n"
      "    root TEXT NOT NULL,\n"
      "    path TEXT NOT NULL,\n"
      "    field TEXT NOT NULL,\n"
      "    value\n"
      ")");
}

// True when `path` is `start` or lies below it.
bool at_or_below(std::string_view path, std::string_view start) {
  if (!path.starts_with(start)) return false;
  // After the prefix must come the end or a slash: /a/b/c is below /a/b, but /a/bc is not. A start
  // such as / already ends with the separator.
  return path.size() == start.size() || start.ends_with('/') || path[start.size()] == '/';
}

// Compiles only while RememberedValue can be built from every type a CellValue can hold.
RememberedValue remembered_value(const CellValue& cell) {
  return std::visit([](const auto& v) { return RememberedValue(v); }, cell);
}

}  // namespace

void keep_removed_edits(Db& db, const std::string& root_path, const std::vector<int64_t>& photo_ids) {
  create_table(db);
  with_savepoint(db, [&] {
    db.prepare("DELETE FROM temp.removed_pending_edits WHERE root = ?1").bind(1, root_path).run();
    Statement last = db.prepare("SELECT COALESCE(MAX(removal), 0) + 1 FROM temp.removed_pending_edits");
    const int64_t removal = query_row(last, [](const Statement& row) { return row.get_int64(0); });
    // With a new number of 25, entries 1 to 5 go and 6 to 24 stay, which makes 20 together with
    // the new one. An empty table gives number 1, and then nothing is old enough to go.
    db.prepare("DELETE FROM temp.removed_pending_edits WHERE removal <= ?1")
        .bind(1, removal - kKeptFolderRemovals)
        .run();
    Statement keep = db.prepare(
        "INSERT INTO temp.removed_pending_edits (removal, root, path, field, value)\n"
        "    SELECT ?1, ?2, path, ?3, ?4 FROM photos WHERE id = ?5");
    auto insert = [&](int64_t id, std::string_view field, const CellValue& value) {
      // One prepared insert serves every value; SQLite refuses new bindings on a statement that
      // has been stepped until it is reset.
      keep.reset();
      keep.bind(1, removal).bind(2, root_path).bind(3, field);
      bind_cell(keep, 4, value);
      keep.bind(5, id).run();
    };
    Statement edited = db.prepare("SELECT DISTINCT photo_id FROM photo_pending_edits");
    const std::vector<int64_t> with_edits =
        query_all(edited, [](const Statement& row) { return row.get_int64(0); });
    const std::set<int64_t> pending_ids(with_edits.begin(), with_edits.end());
    for (int64_t id : photo_ids) {
      if (!pending_ids.count(id)) continue;
      const PendingEdits pending = pending_edits(db, id);
      for (const std::string& key : pending.fields) {
        // The column name comes from the field table, never from stored text.
        const EditableField& field = editable_field(key);
        // SQL takes no bound parameter for a column name, so it is joined into the text.
        Statement current = db.prepare(std::string("SELECT ") + field.column + " FROM photos WHERE id = ?1");
        current.bind(1, id);
        insert(id, key, query_row(current, [](const Statement& row) { return read_cell(row, 0); }));
      }
      if (pending.keywords) {
        insert(id, kPendingKeywords, nlohmann::json(photo_keyword_names(db, id)).dump());
      }
    }
  });
}

void reapply_removed_edits(Db& db, const std::string& start) {
  create_table(db);
  // Rows are gathered per photo first, so that restore_photo gets a photo's fields and keywords in
  // one call.
  std::map<std::string, RememberedPhoto> kept;  // by path
  Statement rows = db.prepare("SELECT path, field, value FROM temp.removed_pending_edits ORDER BY rowid");
  while (rows.step()) {
    std::string path = rows.get_text(0);
    if (!at_or_below(path, start)) continue;
    RememberedPhoto& photo = kept[path];
    std::string field = rows.get_text(1);
    if (field == kPendingKeywords) {
      photo.keywords = nlohmann::json::parse(rows.get_text(2)).get<std::vector<std::string>>();
    } else {
      photo.fields.push_back({std::move(field), remembered_value(read_cell(rows, 2))});
    }
  }
  for (auto& [path, photo] : kept) {
    try {
      Statement find = db.prepare("SELECT id FROM photos WHERE path = ?1");
      find.bind(1, path);
      if (!find.step()) continue;
      photo.photo_id = find.get_int64(0);
      restore_photo(db, photo);
    } catch (const Error&) {
      // the photo keeps what its file holds
    }
    // Runs after a failed restore as well, so values that could not be written are not tried again
    // at the next import.
    db.prepare("DELETE FROM temp.removed_pending_edits WHERE path = ?1").bind(1, path).run();
  }
}

}  // namespace phorvex
