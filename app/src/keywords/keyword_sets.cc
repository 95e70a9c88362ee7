/*
 * Stores the named keyword lists in two SQLite tables and answers them as JSON. Each command does
 * its database work inside one `state.db.with` call, so the position it computes and the row it
 * then inserts belong to one hold of the lock; the functions taking `Db&` run inside such a block.
 * Reading goes from rows to structs to JSON. A new place is taken from the largest stored position
 * and not from a row count, so removals need no renumbering.
 */
#include "app/src/keywords/keyword_sets.h"

#include "app/src/catalog/listed_ids.h"

#include "app/src/core/error.h"
#include "app/src/core/unicode_text.h"

namespace phorvex {

namespace {

// Both callers trim before they prepare a statement, so a name of white space alone throws with
// nothing written. The view is copied into a string that the caller owns.
std::string trimmed_set_name(const std::string& name) {
  std::string_view trimmed = trim_white_space(name);
  if (trimmed.empty()) throw Error("Set name can't be empty");
  return std::string(trimmed);
}

// Parameters must be bound before the call. An aggregate without GROUP BY yields one row even over
// an empty table, where COALESCE turns the NULL maximum into 0, so there is a value to read.
int64_t next_position(Statement& query) {
  return query_row(query, [](const Statement& row) { return row.get_int64(0); });
}

}  // namespace

nlohmann::ordered_json KeywordSetItem::to_json() const {
  return nlohmann::ordered_json{{"id", id}, {"keyword", keyword}, {"position", position}};
}

nlohmann::ordered_json KeywordSet::to_json() const {
  nlohmann::ordered_json json_items = nlohmann::ordered_json::array();
  for (const auto& item : items) json_items.push_back(item.to_json());
  return nlohmann::ordered_json{{"id", id}, {"name", name}, {"position", position},
                                {"items", std::move(json_items)}};
}

std::vector<KeywordSet> read_keyword_sets(Db& db) {
  auto set_query = db.prepare("SELECT id, name, position FROM keyword_sets ORDER BY position");
  std::vector<KeywordSet> sets = query_all(set_query, [](const Statement& row) {
    // The values follow both the column order of the query and the member order of the struct;
    // `items` starts empty and is filled by the second query below.
    return KeywordSet{row.get_int64(0), row.get_text(1), row.get_int64(2), {}};
  });
  auto item_query = db.prepare(
      "SELECT id, keyword, position FROM keyword_set_items WHERE set_id = ?1 ORDER BY position");
  for (KeywordSet& set : sets) {
    // One prepared statement serves all the sets. SQLite refuses a new binding on a statement that
    // is still mid-run, so the reset has to come before the bind.
    item_query.reset();
    item_query.bind(1, set.id);
    set.items = query_all(item_query, [](const Statement& row) {
      return KeywordSetItem{row.get_int64(0), row.get_text(1), row.get_int64(2)};
    });
  }
  return sets;
}

nlohmann::ordered_json get_keyword_sets(CatalogState& state) {
  // The structs are copied out within the block; the JSON is built from them after it ends.
  auto sets = state.db.with([](Db& db) { return read_keyword_sets(db); });
  nlohmann::ordered_json answer = nlohmann::ordered_json::array();
  for (const auto& set : sets) answer.push_back(set.to_json());
  return answer;
}

nlohmann::ordered_json create_keyword_set(CatalogState& state, const std::string& name) {
  return state.db.with([&](Db& db) {
    KeywordSet set;
    set.name = trimmed_set_name(name);
    auto position = db.prepare("SELECT COALESCE(MAX(position) + 1, 0) FROM keyword_sets");
    set.position = next_position(position);
    db.prepare("INSERT INTO keyword_sets (name, position) VALUES (?1, ?2)")
        .bind(1, set.name)
        .bind(2, set.position)
        .run();
    // Read in the same block as the INSERT, before a later insert on this connection can replace
    // the value.
    set.id = db.last_insert_rowid();
    return set.to_json();
  });
}

// An id without a row updates nothing and still answers null, not an error.
nlohmann::ordered_json rename_keyword_set(CatalogState& state, int64_t id, const std::string& name) {
  state.db.with([&](Db& db) {
    std::string trimmed = trimmed_set_name(name);
    db.prepare("UPDATE keyword_sets SET name = ?1 WHERE id = ?2").bind(1, trimmed).bind(2, id).run();
  });
  return nullptr;
}

// Names only the set row; the set's items go with it inside the database, which the tests check by
// counting the rows left.
nlohmann::ordered_json delete_keyword_set(CatalogState& state, int64_t id) {
  state.db.with([&](Db& db) {
    db.prepare("DELETE FROM keyword_sets WHERE id = ?1").bind(1, id).run();
  });
  return nullptr;
}

nlohmann::ordered_json remove_keyword_set_item(CatalogState& state, int64_t item_id) {
  state.db.with([&](Db& db) {
    db.prepare("DELETE FROM keyword_set_items WHERE id = ?1").bind(1, item_id).run();
  });
  return nullptr;
}

KeywordSetItem add_keyword_set_item_inner(Db& db, int64_t set_id, const std::string& keyword) {
  std::string_view trimmed_view = trim_white_space(keyword);
  if (trimmed_view.empty()) throw Error("Keyword can't be empty");
  std::string trimmed(trimmed_view);

  // SQLite's NOCASE folds only A to Z: "Sunset" finds "sunset", while "Éclair" and "éclair" are
  // two keywords here.
  auto existing = db.prepare(
      "SELECT id, position FROM keyword_set_items WHERE set_id = ?1 AND keyword = ?2 COLLATE NOCASE");
  existing.bind(1, set_id).bind(2, trimmed);
  if (existing.step()) return KeywordSetItem{existing.get_int64(0), trimmed, existing.get_int64(1)};

  // The maximum is taken within this set alone: with positions 0 and 2 left after a removal, the
  // new item gets 3.
  auto position_query =
      db.prepare("SELECT COALESCE(MAX(position) + 1, 0) FROM keyword_set_items WHERE set_id = ?1");
  position_query.bind(1, set_id);
  int64_t position = next_position(position_query);
  db.prepare("INSERT INTO keyword_set_items (set_id, keyword, position) VALUES (?1, ?2, ?3)")
      .bind(1, set_id)
      .bind(2, trimmed)
      .bind(3, position)
      .run();
  return KeywordSetItem{db.last_insert_rowid(), trimmed, position};
}

void reorder_keyword_set_items_inner(Db& db, int64_t set_id, const std::vector<int64_t>& item_ids) {
  // This comes first because the UPDATE below takes its new positions from `temp.listed_ids`.
  const ListedIds listed = ListedIds::set_items(db, set_id, item_ids);
  if (listed.known_count() == 0) return;
  // Only the items whose place changes are rewritten: a swap of two items in a long set writes
  // two rows, not the whole set.
  db.prepare(
        "UPDATE keyword_set_items SET position = l.position FROM temp.listed_ids l "
        "WHERE keyword_set_items.id = l.id AND keyword_set_items.set_id = ?1 "
        "AND keyword_set_items.position <> l.position")
      .bind(1, set_id)
      .run();
}

}  // namespace phorvex
