// Folder: one `folders` row (folders form a tree whose roots are the imported folders) and its
// reader and JSON form for the library snapshot.
// Thread-safety: plain values; readers run with the caller holding the catalog's `db` lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/src/core/json_writer.h"
#include "app/src/core/sqlite_db.h"

namespace phorvex {

struct Folder {
  int64_t id = 0;
  std::string path;
  std::string name;
  std::optional<int64_t> parent_id;  // none for a top-level folder
};

// The snapshot's folder query, parents before their children (byte order of the path).
inline constexpr const char* kFolderQuery =
    "SELECT id, path, name, parent_id FROM folders ORDER BY path";

// The current row of kFolderQuery.
Folder read_folder_row(const Statement& row);
std::vector<Folder> read_folders(Db& db);

// {"id", "path", "name", "parentId"} as the next value of `w`.
void write_folder_json(JsonWriter& w, const Folder& folder);

}  // namespace phorvex
