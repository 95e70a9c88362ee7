/*
 * Keeps one row per photo and changed field, holding the value the file has, so that an edit which
 * returns to that value stops counting as one. Edits come in through `note_field_edit` and file
 * readings through `note_file_value`; the keyword functions turn a list into one JSON text cell
 * and use the same two paths. Changes to the entries run in a savepoint that also updates
 * `photos.dirty`, so the flag and the rows move together. An entry can be marked as having an
 * unknown file value, which is how the migration carries over edits from older catalogs.
 */
#include "app/src/catalog/pending_edits.h"

#include <nlohmann/json.hpp>

#include "app/src/core/savepoint.h"

namespace phorvex {

namespace {

// The columns of the editable fields, for the migration of older catalogs.
constexpr std::pair<const char*, const char*> kFieldColumns[] = {
    {"lens", "lens"},           {"focalLength", "focal_length"}, {"aperture", "aperture"},
    {"shutterSpeed", "shutter_speed"}, {"iso", "iso"},           {"copyright", "copyright"},
    {"artist", "artist"},       {"gpsLat", "gps_lat"},           {"gpsLon", "gps_lon"},
    {"dateTaken", "date_taken"}, {"title", "title"},             {"caption", "caption"},
    {"rating", "rating"},       {"colorLabel", "color_label"},
};

// `file_value` has no declared type, so SQLite stores each value with the type it was bound with,
// and numbers and texts come back as they went in. The default of 1 for `file_value_known` serves
// inserts that do supply the file's value; the primary key allows one entry per photo and field.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS photo_pending_edits (\n"
    "    photo_id INTEGER NOT NULL REFERENCES photos(id) ON DELETE CASCADE,\n"
    "    field TEXT NOT NULL,\n"
    "    file_value,\n"
    "    file_value_known INTEGER NOT NULL DEFAULT 1,\n"
    "    PRIMARY KEY (photo_id, field)\n"
    ")";

bool table_exists(Db& db, const char* name) {
  auto stmt = db.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
  stmt.bind(1, name);
  return stmt.step();
}

// The JSON text keeps the order of the names, so ["a","b"] and ["b","a"] count as different lists.
CellValue keyword_cell(const std::vector<std::string>& keywords) {
  return nlohmann::json(keywords).dump();
}

// When `known` is false, `file_value` is only a placeholder NULL and must not be read as "the file
// has no value".
struct Entry {
  CellValue file_value;
  bool known = true;
};

// Nothing returned means the field is not pending; an entry whose `file_value` is NULL means it is
// pending and the file holds no value.
std::optional<Entry> find_entry(Db& db, int64_t photo_id, std::string_view key) {
  auto stmt = db.prepare(
      "SELECT file_value, file_value_known FROM photo_pending_edits\n"
      "    WHERE photo_id = ?1 AND field = ?2");
  stmt.bind(1, photo_id).bind(2, key);
  if (!stmt.step()) return std::nullopt;
  return Entry{read_cell(stmt, 0), stmt.get_int64(1) != 0};
}

void drop_entry(Db& db, int64_t photo_id, std::string_view key) {
  db.prepare("DELETE FROM photo_pending_edits WHERE photo_id = ?1 AND field = ?2")
      .bind(1, photo_id)
      .bind(2, key)
      .run();
}

// Also sets `file_value_known`, so an entry the migration left as unknown becomes an ordinary one
// at the first reading of the file.
void set_file_value(Db& db, int64_t photo_id, std::string_view key, const CellValue& file_value) {
  auto stmt = db.prepare(
      "UPDATE photo_pending_edits SET file_value = ?3, file_value_known = 1\n"
      "    WHERE photo_id = ?1 AND field = ?2");
  stmt.bind(1, photo_id).bind(2, key);
  bind_cell(stmt, 3, file_value);
  stmt.run();
}

}  // namespace

bool same_cell_value(const CellValue& a, const CellValue& b) {
  auto number = [](const CellValue& v) -> std::optional<double> {
    if (auto i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
    if (auto d = std::get_if<double>(&v)) return *d;
    return std::nullopt;
  };
  // Two integers are compared before any conversion, because a double can't tell apart neighbours
  // beyond 2^53, such as 9007199254740992 and 9007199254740993.
  if (std::holds_alternative<int64_t>(a) && std::holds_alternative<int64_t>(b)) {
    return std::get<int64_t>(a) == std::get<int64_t>(b);
  }
  std::optional<double> x = number(a), y = number(b);
  // If just one side is a number the values differ, so NULL is not 0 and the text "3" is not 3.
  if (x || y) return x && y && *x == *y;
  return a == b;
}

CellValue read_cell(const Statement& stmt, int index) {
  switch (stmt.column_type(index)) {
    case SQLITE_INTEGER:
      return stmt.get_int64(index);
    case SQLITE_FLOAT:
      return stmt.get_double(index);
    case SQLITE_TEXT:
      return stmt.get_text(index);
    default:
      return std::monostate{};
  }
}

void bind_cell(Statement& stmt, int index, const CellValue& value) {
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        // The branch is chosen at compile time, so `bind` is never instantiated for
        // std::monostate.
        if constexpr (std::is_same_v<T, std::monostate>) {
          stmt.bind_null(index);
        } else {
          stmt.bind(index, v);
        }
      },
      value);
}

PendingEdits pending_edits(Db& db, int64_t photo_id) {
  auto stmt = db.prepare("SELECT field FROM photo_pending_edits WHERE photo_id = ?1");
  stmt.bind(1, photo_id);
  PendingEdits pending;
  while (stmt.step()) {
    std::string field = stmt.get_text(0);
    // The keyword list shares the table with the fields under a reserved name; it goes into its
    // own flag so that `fields` holds only field keys.
    if (field == kPendingKeywords) {
      pending.keywords = true;
    } else {
      pending.fields.insert(std::move(field));
    }
  }
  return pending;
}

void note_field_edit(Db& db, int64_t photo_id, std::string_view key, const CellValue& before,
                     const CellValue& after) {
  with_savepoint(db, [&] {
    // Once an entry exists, `before` is ignored and the stored file value stays. Editing "Old" to
    // "New" inserts "Old"; clearing the field keeps that entry; setting "Old" again matches it and
    // drops it.
    if (std::optional<Entry> entry = find_entry(db, photo_id, key)) {
      // An entry with an unknown file value is never dropped here, since there is nothing to
      // compare `after` with.
      if (entry->known && same_cell_value(entry->file_value, after)) drop_entry(db, photo_id, key);
    } else if (!same_cell_value(before, after)) {
      // Selecting the id from `photos` makes the insert add no row for an id that has none, where
      // plain VALUES would break the foreign key if it is enforced.
      auto insert = db.prepare(
          "INSERT INTO photo_pending_edits (photo_id, field, file_value)\n"
          "    SELECT id, ?2, ?3 FROM photos WHERE id = ?1");
      insert.bind(1, photo_id).bind(2, key);
      bind_cell(insert, 3, before);
      insert.run();
    }
    sync_dirty_flag(db, photo_id);
  });
}

void note_file_value(Db& db, int64_t photo_id, std::string_view key, const CellValue& file_value,
                     const CellValue& catalog_value) {
  with_savepoint(db, [&] {
    // A field that is not pending has no entry to update, and `dirty` can stay as it is.
    if (!find_entry(db, photo_id, key)) return;
    if (same_cell_value(file_value, catalog_value)) {
      drop_entry(db, photo_id, key);
    } else {
      set_file_value(db, photo_id, key, file_value);
    }
    sync_dirty_flag(db, photo_id);
  });
}

void note_keywords_edit(Db& db, int64_t photo_id, const std::vector<std::string>& before,
                        const std::vector<std::string>& after) {
  note_field_edit(db, photo_id, kPendingKeywords, keyword_cell(before), keyword_cell(after));
}

// The outer optional says whether the file's value is known; a std::monostate inside it means the
// file is known to hold none.
std::optional<CellValue> pending_file_value(Db& db, int64_t photo_id, std::string_view key) {
  std::optional<Entry> entry = find_entry(db, photo_id, key);
  if (!entry || !entry->known) return std::nullopt;
  return entry->file_value;
}

std::optional<std::vector<std::string>> pending_file_keywords(Db& db, int64_t photo_id) {
  std::optional<CellValue> cell = pending_file_value(db, photo_id, kPendingKeywords);
  const std::string* text = cell ? std::get_if<std::string>(&*cell) : nullptr;
  if (!text) return std::nullopt;
  // With exceptions turned off, text that doesn't parse gives a discarded value, which is not an
  // array and so ends in "not known".
  nlohmann::json list = nlohmann::json::parse(*text, nullptr, false);
  if (!list.is_array()) return std::nullopt;
  std::vector<std::string> names;
  for (const auto& item : list) {
    // One item that isn't a string rejects the whole list, so a caller never gets part of it.
    if (!item.is_string()) return std::nullopt;
    names.push_back(item.get<std::string>());
  }
  return names;
}

void note_file_keywords(Db& db, int64_t photo_id, const std::vector<std::string>& file_keywords,
                        const std::vector<std::string>& catalog_keywords) {
  note_file_value(db, photo_id, kPendingKeywords, keyword_cell(file_keywords),
            keyword_cell(catalog_keywords));
}

void clear_pending_edits(Db& db, int64_t photo_id, const std::set<std::string>& kept) {
  with_savepoint(db, [&] {
    // With nothing to keep, all entries go in one statement and `dirty` is 0 without having to
    // look.
    if (kept.empty()) {
      db.prepare("DELETE FROM photo_pending_edits WHERE photo_id = ?1").bind(1, photo_id).run();
      db.prepare("UPDATE photos SET dirty = 0 WHERE id = ?1").bind(1, photo_id).run();
      return;
    }
    // `pending_edits` has read all the names into a set before the first delete, so no query is
    // open on the rows being removed.
    for (const std::string& field : pending_edits(db, photo_id).fields) {
      if (!kept.count(field)) drop_entry(db, photo_id, field);
    }
    // Keywords are not among `fields`, so they need their own check; they stay pending only if
    // `kept` names them.
    if (!kept.count(std::string(kPendingKeywords))) drop_entry(db, photo_id, kPendingKeywords);
    sync_dirty_flag(db, photo_id);
  });
}

// EXISTS yields 0 or 1, so the flag is worked out afresh from the entries and doesn't depend on
// its former value.
void sync_dirty_flag(Db& db, int64_t photo_id) {
  db.prepare(
        "UPDATE photos SET dirty =\n"
        "    EXISTS (SELECT 1 FROM photo_pending_edits WHERE photo_id = ?1)\n"
        "    WHERE id = ?1")
      .bind(1, photo_id)
      .run();
}

void run_pending_edits_migration(Db& db) {
  // The table's presence marks the migration as done. Running the marking again would turn every
  // value of a photo dirty at that time into a pending edit.
  if (table_exists(db, "photo_pending_edits")) return;
  with_savepoint(db, [&] {
    db.execute_batch(kCreateTable);
    // `field` and `condition` are pasted into the SQL text, so they must come only from constants
    // such as those above.
    auto mark = [&](const std::string& field, const std::string& condition) {
      db.execute_batch(
          "INSERT OR IGNORE INTO photo_pending_edits (photo_id, field, file_value, file_value_known)\n"
          "    SELECT id, '" + field + "', NULL, 0 FROM photos WHERE dirty = 1" + condition);
    };
    mark(std::string(kPendingKeywords), "");
    for (const auto& [key, column] : kFieldColumns) {
      // A dirty photo with only a rating gets entries for its keywords and its rating; empty
      // columns are skipped here, and deliberate clears come from the older table below.
      mark(key, std::string(" AND ") + column + " IS NOT NULL");
    }
    // Must follow the marking above: setting `dirty` first would make photos known only from this
    // table pick up entries for their keywords and every filled field. Each cleared field becomes
    // an entry with an unknown file value, and the old table is dropped once its rows are copied.
    if (table_exists(db, "photo_cleared_fields")) {
      db.execute_batch(
          "INSERT OR IGNORE INTO photo_pending_edits (photo_id, field, file_value, file_value_known)\n"
          "    SELECT photo_id, field, NULL, 0 FROM photo_cleared_fields;\n"
          "UPDATE photos SET dirty = 1 WHERE id IN (SELECT photo_id FROM photo_cleared_fields);\n"
          "DROP TABLE photo_cleared_fields");
    }
  });
}

}  // namespace phorvex
