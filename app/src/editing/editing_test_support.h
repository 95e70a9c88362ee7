// Helpers for the editing tests: a catalog with the full schema and photo rows pointing at files.
// Test-only; not thread-safe.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "app/src/catalog/catalog_schema.h"
#include "app/src/catalog/catalog_state.h"

namespace phorvex::testing {

inline std::unique_ptr<CatalogState> make_test_catalog() {
  Db db = Db::open_memory();
  db.execute_batch("PRAGMA foreign_keys=1");
  run_schema(db);
  run_column_migrations(db);
  db.execute_batch("INSERT INTO folders (id, path, name) VALUES (1, '/photos', 'photos')");
  return std::make_unique<CatalogState>(std::filesystem::path("/nonexistent-thumbnails"),
                                        std::move(db));
}

// Inserts a photo row for `path` (the file need not exist) and answers its id.
inline int64_t add_test_photo(CatalogState& state, const std::filesystem::path& path) {
  return state.db.with([&](Db& db) {
    std::string ext = path.extension().string();
    if (!ext.empty()) ext = ext.substr(1);
    db.prepare(
          "INSERT INTO photos (folder_id, path, filename, extension, imported_at)\n"
          "    VALUES (1, ?1, ?2, ?3, 0)")
        .bind(1, path.string())
        .bind(2, path.filename().string())
        .bind(3, ext)
        .run();
    return db.last_insert_rowid();
  });
}

// Runs one SQL text on the catalog.
inline void exec_sql(CatalogState& state, const std::string& sql) {
  state.db.with([&](Db& db) { db.execute_batch(sql); });
}

// The text form of one value (NULL as "NULL"), for checking rows.
inline std::string sql_value(CatalogState& state, const std::string& sql) {
  return state.db.with([&](Db& db) {
    auto stmt = db.prepare(sql);
    if (!stmt.step()) return std::string("<no row>");
    if (stmt.column_type(0) == SQLITE_NULL) return std::string("NULL");
    const unsigned char* text = sqlite3_column_text(stmt.handle(), 0);
    return std::string(reinterpret_cast<const char*>(text));
  });
}

}  // namespace phorvex::testing
