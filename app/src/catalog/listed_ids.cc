/*
 * Turns the ids handed to a command into a deduplicated list, refuses it if it is far too long,
 * and works out which ids have no row. The factories `photos` and `set_items` run the same steps:
 * deduplicate, count what is held, compare with the bound, then call `look_up`, which fills
 * `temp.listed_ids` and clears the flags of missing ids. A position in `ids_`, in `known_` and in
 * the table's `position` column means the same entry, and that ties the query result back to the
 * list. The table belongs to the connection, so `filled_` records which object has to empty it.
 */
#include "app/src/catalog/listed_ids.h"

#include <unordered_set>
#include <utility>

#include "app/src/core/error.h"
#include "app/src/core/savepoint.h"

namespace phorvex {

namespace {

// `insert(...).second` is true only at an id's first appearance, so {7, 99, 7, 5, 99} becomes {7,
// 99, 5}. The set only answers whether an id was seen; the vector keeps the order.
std::vector<int64_t> first_of_each(std::span<const int64_t> listed) {
  std::vector<int64_t> out;
  std::unordered_set<int64_t> seen;
  seen.reserve(listed.size());
  out.reserve(listed.size());
  for (int64_t id : listed) {
    if (seen.insert(id).second) out.push_back(id);
  }
  return out;
}

// Binds ?1 to `scope` in a statement that has it.
void bind_scope(Statement& statement, int64_t scope) {
  // The photo queries have no parameter, so the 0 passed as their scope is never bound.
  if (sqlite3_bind_parameter_count(statement.handle()) > 0) statement.bind(1, scope);
}

int64_t count_of(Db& db, const char* sql, int64_t scope) {
  auto query = db.prepare(sql);
  bind_scope(query, scope);
  return query_row(query, [](Statement& s) { return s.get_int64(0); });
}

// A list the page made may still name rows removed since (photos trashed or pruned, items
// deleted), each of which then fails alone; but one naming more than twice what is held, with
// room for a thousand such removals, can't come from this library and is refused before any
// work is done for it.
int64_t most_listed(int64_t held) { return 2 * held + static_cast<int64_t>(kPhotosAnyListMayName); }

// The bound itself is still accepted: with 3 rows held it is 2 * 3 + 1000 = 1006, so 1006 ids pass
// and 1007 are refused.
bool beyond_what_is_held(size_t listed, int64_t held) {
  return static_cast<int64_t>(listed) > most_listed(held);
}

}  // namespace

std::string too_long_list_message(size_t listed, const char* what, int64_t held,
                                  const char* holder) {
  return "The list names " + std::to_string(listed) + " " + what + ", but " + holder + " holds " +
         std::to_string(held) + ": it can't be from this library.";
}

// The sizes come from the member `ids_`, not from the parameter that was just moved from; this
// relies on `ids_` being declared before `known_` and `known_count_`. Every id starts as known,
// and `look_up` only takes marks away.
ListedIds::ListedIds(Db& db, std::vector<int64_t> ids)
    : db_(&db), ids_(std::move(ids)), known_(ids_.size(), true), known_count_(ids_.size()) {}

// Nulling `db_` and clearing `filled_` in the source keeps its destructor from emptying the table
// that the new object now answers for.
ListedIds::ListedIds(ListedIds&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      ids_(std::move(other.ids_)),
      known_(std::move(other.known_)),
      known_count_(other.known_count_),
      filled_(std::exchange(other.filled_, false)) {}

ListedIds::~ListedIds() {
  if (db_ == nullptr || !filled_) return;
  try {
    db_->execute_batch("DELETE FROM temp.listed_ids");
  } catch (const Error&) {
    // The rows go with the connection at the latest; the next list empties the table first.
  }
}

ListedIds ListedIds::photos(Db& db, std::span<const int64_t> listed) {
  ListedIds list(db, first_of_each(listed));
  const int64_t held = count_of(db, "SELECT COUNT(*) FROM photos", 0);
  // Checked after deduplication, so one photo listed a million times counts as one. A refusal
  // comes before `look_up`, with `filled_` still false, so the table is not touched.
  if (beyond_what_is_held(list.ids_.size(), held)) {
    throw Error(too_long_list_message(list.ids_.size(), "photos", held, "the catalog"));
  }
  list.look_up(
      "SELECT l.position FROM temp.listed_ids l "
      "WHERE NOT EXISTS (SELECT 1 FROM photos p WHERE p.id = l.id)",
      0);
  return list;
}

PhotoListBound photo_list_bound(Db& db) {
  const int64_t held = count_of(db, "SELECT COUNT(*) FROM photos", 0);
  return {static_cast<size_t>(most_listed(held)), held};
}

// Compares `listed` as given, without deduplication, so it needs only a count and not the ids
// themselves.
void refuse_list_beyond_catalog(Db& db, size_t listed) {
  const int64_t held = count_of(db, "SELECT COUNT(*) FROM photos", 0);
  if (beyond_what_is_held(listed, held)) {
    throw Error(too_long_list_message(listed, "photos", held, "the catalog"));
  }
}

ListedIds ListedIds::set_items(Db& db, int64_t set_id, std::span<const int64_t> listed) {
  ListedIds list(db, first_of_each(listed));
  const int64_t held =
      count_of(db, "SELECT COUNT(*) FROM keyword_set_items WHERE set_id = ?1", set_id);
  if (beyond_what_is_held(list.ids_.size(), held)) {
    throw Error(too_long_list_message(list.ids_.size(), "items", held, "the keyword set"));
  }
  list.look_up(
      "SELECT l.position FROM temp.listed_ids l WHERE NOT EXISTS "
      "(SELECT 1 FROM keyword_set_items k WHERE k.id = l.id AND k.set_id = ?1)",
      set_id);
  return list;
}

void ListedIds::look_up(const char* missing_sql, int64_t scope) {
  Db& db = *db_;
  // Rows left from an earlier list would collide with the new ones on `position`, the primary key,
  // so the table is emptied before filling.
  db.execute_batch(
      "CREATE TEMP TABLE IF NOT EXISTS listed_ids "
      "(position INTEGER PRIMARY KEY, id INTEGER NOT NULL);"
      "DELETE FROM temp.listed_ids");
  with_savepoint(db, [&] {
    // Many rows a statement: a million ids take four thousand steps, not a million.
    constexpr size_t kRowsPerInsert = 250;
    std::string many_rows = "INSERT INTO temp.listed_ids (position, id) VALUES (?, ?)";
    for (size_t r = 1; r < kRowsPerInsert; ++r) many_rows += ", (?, ?)";
    // Both loops share `i`: 601 ids go in as two full inserts (positions 0 to 249 and 250 to 499),
    // and the single-row statement adds the last 101.
    size_t i = 0;
    if (ids_.size() >= kRowsPerInsert) {
      auto insert = db.prepare(many_rows);
      for (; i + kRowsPerInsert <= ids_.size(); i += kRowsPerInsert) {
        insert.reset();
        for (size_t r = 0; r < kRowsPerInsert; ++r) {
          // Each row takes two parameters, numbered from 1: row 0 binds 1 and 2, row 249 binds 499
          // and 500.
          const int column = static_cast<int>(2 * r);
          insert.bind(column + 1, static_cast<int64_t>(i + r)).bind(column + 2, ids_[i + r]);
        }
        insert.run();
      }
    }
    auto insert = db.prepare("INSERT INTO temp.listed_ids (position, id) VALUES (?1, ?2)");
    for (; i < ids_.size(); ++i) {
      insert.reset();
      insert.bind(1, static_cast<int64_t>(i)).bind(2, ids_[i]).run();
    }
  });
  filled_ = true;
  auto missing = db.prepare(missing_sql);
  bind_scope(missing, scope);
  while (missing.step()) {
    const size_t position = static_cast<size_t>(missing.get_int64(0));
    // Testing the flag before clearing it keeps `known_count_` equal to the number of true
    // entries, even if a position came back twice.
    if (position < known_.size() && known_[position]) {
      known_[position] = false;
      --known_count_;
    }
  }
}

std::vector<int64_t> ListedIds::known_ids() const {
  std::vector<int64_t> out;
  out.reserve(known_count_);
  for (size_t i = 0; i < ids_.size(); ++i) {
    if (known_[i]) out.push_back(ids_[i]);
  }
  return out;
}

}  // namespace phorvex
