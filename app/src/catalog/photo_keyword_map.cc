/*
 * Reads keyword names for one photo, or for all photos either as a map of lists or as ready JSON.
 * The two bulk loaders share one query ordered by photo id, and the JSON form depends on that
 * order to group rows and to search by id.
 */
#include "app/src/catalog/photo_keyword_map.h"

#include <algorithm>

#include "app/src/core/json_writer.h"

namespace phorvex {

std::vector<std::string> photo_keyword_names(Db& db, int64_t photo_id) {
  auto query = db.prepare(
      "SELECT k.name FROM keywords k\n"
      "             JOIN photo_keywords pk ON pk.keyword_id = k.id\n"
      "             WHERE pk.photo_id = ?1 ORDER BY k.name COLLATE NOCASE");
  query.bind(1, photo_id);
  return query_all(query, [](const Statement& row) { return row.get_text(0); });
}

std::pair<int64_t, std::string> read_photo_keyword_row(const Statement& row) {
  return {row.get_int64(0), row.get_text(1)};
}

namespace {

Statement keyword_query(Db& db) {
  return db.prepare(
      "SELECT pk.photo_id, k.name FROM photo_keywords pk\n"
      "             JOIN keywords k ON k.id = pk.keyword_id\n"
      "             ORDER BY pk.photo_id, k.name COLLATE NOCASE");
}

}  // namespace

PhotoKeywordMap load_photo_keyword_map(Db& db) {
  auto query = keyword_query(db);
  PhotoKeywordMap map;
  while (query.step()) {
    auto [photo_id, name] = read_photo_keyword_row(query);
    map[photo_id].push_back(std::move(name));
  }
  return map;
}

PhotoKeywordJson PhotoKeywordJson::load(Db& db) {
  auto query = keyword_query(db);
  PhotoKeywordJson lists;
  while (query.step()) {
    auto [photo_id, name] = read_photo_keyword_row(query);
    // A changed id closes the previous array and opens the next. Photo 3 with A and b and photo 7
    // with c give ["A","b"]["c"], with offsets 0 and 9.
    if (lists.ids_.empty() || lists.ids_.back() != photo_id) {
      if (!lists.ids_.empty()) lists.text_.push_back(']');
      lists.ids_.push_back(photo_id);
      lists.offsets_.push_back(lists.text_.size());
      lists.text_.push_back('[');
    } else {
      lists.text_.push_back(',');
    }
    append_json_string(lists.text_, name);
  }
  if (!lists.ids_.empty()) lists.text_.push_back(']');
  // The end offset, 14 in that example, lets find measure the last array like the others: photo 7
  // is 14 - 9 = 5 characters from 9.
  lists.offsets_.push_back(lists.text_.size());
  return lists;
}

// The view points into text_, so it must not outlive this object.
std::string_view PhotoKeywordJson::find(int64_t photo_id) const {
  auto it = std::lower_bound(ids_.begin(), ids_.end(), photo_id);
  if (it == ids_.end() || *it != photo_id) return "[]";
  size_t i = static_cast<size_t>(it - ids_.begin());
  return std::string_view(text_).substr(offsets_[i], offsets_[i + 1] - offsets_[i]);
}

}  // namespace phorvex
