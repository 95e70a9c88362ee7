/*
 * Turns folder rows into Folder values and writes them out as JSON objects.
 */
#include "app/src/catalog/folder.h"

namespace phorvex {

// Columns are taken by position, so this order must match the SELECT in kFolderQuery.
Folder read_folder_row(const Statement& row) {
  return Folder{row.get_int64(0), row.get_text(1), row.get_text(2), row.get_optional_int64(3)};
}

std::vector<Folder> read_folders(Db& db) {
  auto query = db.prepare(kFolderQuery);
  return query_all(query, [](const Statement& row) { return read_folder_row(row); });
}

void write_folder_json(JsonWriter& w, const Folder& folder) {
  w.begin_object();
  w.key("id"); w.value(folder.id);
  w.key("path"); w.value(folder.path);
  w.key("name"); w.value(folder.name);
  // A top-level folder keeps the key, with null.
  w.key("parentId"); w.value(folder.parent_id);
  w.end_object();
}

}  // namespace phorvex
