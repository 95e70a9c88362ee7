// Test helpers for catalog tests: an in-memory catalog with the full schema, and small row makers.
// Test-only; each catalog belongs to the test that made it.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <optional>
#include <string>

#include "app/src/catalog/catalog_schema.h"
#include "app/src/catalog/catalog_state.h"
#include "app/src/core/sqlite_db.h"

namespace phorvex::testing {

// A fresh in-memory catalog: foreign keys on, schema, column and keyword-set migrations run.
inline Db memory_catalog() {
  Db db = Db::open_memory();
  db.execute_batch("PRAGMA foreign_keys=1");
  run_schema(db);
  run_column_migrations(db);
  run_keyword_set_migration(db);
  return db;
}

inline int64_t add_folder(Db& db, const std::string& path, std::optional<int64_t> parent = {}) {
  std::string name = path.substr(path.find_last_of('/') + 1);
  db.prepare("INSERT INTO folders (path, name, parent_id) VALUES (?1, ?2, ?3)")
      .bind(1, path).bind(2, name).bind(3, parent).run();
  return db.last_insert_rowid();
}

// A photo row with only the required columns; callers UPDATE what a test needs.
inline int64_t add_photo(Db& db, int64_t folder_id, const std::string& path) {
  std::string filename = path.substr(path.find_last_of('/') + 1);
  std::string extension = filename.substr(filename.find_last_of('.') + 1);
  db.prepare("INSERT INTO photos (folder_id, path, filename, extension, imported_at) "
             "VALUES (?1, ?2, ?3, ?4, 0)")
      .bind(1, folder_id).bind(2, path).bind(3, filename).bind(4, extension).run();
  return db.last_insert_rowid();
}

// A catalog state around memory_catalog(), for command tests.
inline std::unique_ptr<CatalogState> memory_state() {
  return std::make_unique<CatalogState>("/nonexistent-thumbnails", memory_catalog());
}

// Poisons the state's `db` lock the way a failing task would.
inline void poison_catalog_lock(CatalogState& state) {
  try {
    state.db.with([](Db&) { throw std::logic_error("task failed"); });
  } catch (const std::logic_error&) {
  }
}

}  // namespace phorvex::testing
