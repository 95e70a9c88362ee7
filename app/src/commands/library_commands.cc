#include "app/src/commands/library_commands.h"

#include <filesystem>
#include <system_error>

#include "app/src/catalog/catalog_snapshot.h"
#include "app/src/catalog/photo.h"
#include "app/src/core/error.h"
#include "app/src/editing/field_edit.h"
#include "app/src/keywords/keywords.h"
#include "app/src/core/unicode_text.h"

namespace phorvex {
namespace {

// Deletes every file entry of `dir`; entries that cannot be read or deleted are skipped. A
// missing folder is nothing to do; a folder that cannot be listed throws its error text.
void delete_thumbnail_files(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) {
    if (ec == std::errc::no_such_file_or_directory) return;
    throw Error(ec.message());
  }
  for (const fs::directory_entry& entry : it) {
    std::error_code entry_ec;
    if (entry.is_directory(entry_ec) || entry_ec) continue;
    fs::remove(entry.path(), entry_ec);
  }
}

}  // namespace

JsonText get_catalog(CatalogState& state) {
  // Written straight from the rows: for a large library this holds the lock no longer than
  // building the records alone would, and answers in about half the time.
  return JsonText{state.db.with([](Db& db) { return read_catalog_snapshot_json(db); })};
}

JsonText edit_photo_field(CatalogState& state, int64_t photo_id, const std::string& field,
                          const std::string& value) {
  return JsonText{photo_json_text(edit_photo_field_inner(state, photo_id, field, value))};
}

JsonText set_photo_keywords(CatalogState& state, int64_t photo_id,
                            const std::vector<std::string>& keywords) {
  Photo photo =
      state.db.with([&](Db& db) { return set_photo_keywords_and_reload(db, photo_id, keywords); });
  return JsonText{photo_json_text(photo)};
}

nlohmann::ordered_json add_keywords_to_photos(CatalogState& state,
                                              const std::vector<int64_t>& photo_ids,
                                              const std::vector<std::string>& keywords) {
  return state.db.with(
      [&](Db& db) { return add_keywords_to_photos_inner(db, photo_ids, keywords).to_json(); });
}

nlohmann::ordered_json set_keywords_for_photos(CatalogState& state,
                                               const std::vector<int64_t>& photo_ids,
                                               const std::vector<std::string>& keywords) {
  return state.db.with(
      [&](Db& db) { return set_keywords_for_photos_inner(db, photo_ids, keywords).to_json(); });
}

void clear_library(CatalogState& state) {
  state.db.with([](Db& db) {
    db.execute_batch("BEGIN IMMEDIATE");
    try {
      db.execute_batch(
          "DELETE FROM photo_keywords;\n"
          "DELETE FROM photos;\n"
          "DELETE FROM folders;\n"
          "DELETE FROM keywords;");
      db.execute_batch("COMMIT");
    } catch (...) {
      try {
        db.execute_batch("ROLLBACK");
      } catch (const Error&) {
        // The failed statement may already have ended the transaction.
      }
      throw;
    }
  });
  delete_thumbnail_files(state.thumbnails_dir);
}

nlohmann::ordered_json add_keyword_set_item(CatalogState& state, int64_t set_id,
                                            const std::string& keyword) {
  std::string trimmed(trim_white_space(keyword));
  if (trimmed.empty()) throw Error("Keyword can't be empty");
  return state.db.with([&](Db& db) {
    nlohmann::ordered_json item;
    auto existing = db.prepare(
        "SELECT id, position FROM keyword_set_items WHERE set_id = ?1 AND keyword = ?2 COLLATE NOCASE");
    existing.bind(1, set_id).bind(2, trimmed);
    if (existing.step()) {
      item["id"] = existing.get_int64(0);
      item["keyword"] = trimmed;
      item["position"] = existing.get_int64(1);
      return item;
    }
    auto next = db.prepare(
        "SELECT COALESCE(MAX(position) + 1, 0) FROM keyword_set_items WHERE set_id = ?1");
    next.bind(1, set_id);
    int64_t position = query_row(next, [](Statement& s) { return s.get_int64(0); });
    db.prepare("INSERT INTO keyword_set_items (set_id, keyword, position) VALUES (?1, ?2, ?3)")
        .bind(1, set_id)
        .bind(2, trimmed)
        .bind(3, position)
        .run();
    item["id"] = db.last_insert_rowid();
    item["keyword"] = trimmed;
    item["position"] = position;
    return item;
  });
}

void reorder_keyword_set_items(CatalogState& state, int64_t set_id,
                               const std::vector<int64_t>& item_ids) {
  state.db.with([&](Db& db) {
    auto update =
        db.prepare("UPDATE keyword_set_items SET position = ?1 WHERE id = ?2 AND set_id = ?3");
    for (size_t i = 0; i < item_ids.size(); ++i) {
      update.reset();
      update.bind(1, static_cast<int64_t>(i)).bind(2, item_ids[i]).bind(3, set_id).run();
    }
  });
}

}  // namespace phorvex
