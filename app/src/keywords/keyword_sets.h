// Keyword sets: the user's named, ordered lists of keywords (`keyword_sets` and
// `keyword_set_items`). Positions: a new set or item gets the largest position of its list plus
// one (0 for the first); deleting leaves gaps; listing orders by position alone.
// Thread-safety: the CatalogState-taking commands take the catalog's `db` lock for their whole
// body; the Db-taking functions run with the caller holding it.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/src/catalog/catalog_state.h"
#include "app/src/core/sqlite_db.h"

namespace phorvex {

struct KeywordSetItem {
  int64_t id = 0;
  std::string keyword;
  int64_t position = 0;

  nlohmann::ordered_json to_json() const;  // {"id", "keyword", "position"}
};

struct KeywordSet {
  int64_t id = 0;
  std::string name;
  int64_t position = 0;
  std::vector<KeywordSetItem> items;

  nlohmann::ordered_json to_json() const;  // {"id", "name", "position", "items"}
};

// Every set by position, each with its items by position.
std::vector<KeywordSet> read_keyword_sets(Db& db);

// Commands. Names are trimmed (Unicode White_Space); an empty name answers
// "Set name can't be empty" and changes nothing.
nlohmann::ordered_json get_keyword_sets(CatalogState& state);
nlohmann::ordered_json create_keyword_set(CatalogState& state, const std::string& name);
nlohmann::ordered_json rename_keyword_set(CatalogState& state, int64_t id, const std::string& name);
nlohmann::ordered_json delete_keyword_set(CatalogState& state, int64_t id);
nlohmann::ordered_json remove_keyword_set_item(CatalogState& state, int64_t item_id);

// Appends the trimmed keyword to the set; a keyword the set already holds under NOCASE comparison
// adds no row and answers the existing item's id and position with the given text. An empty
// keyword answers "Keyword can't be empty"; an unknown set fails on the foreign key.
KeywordSetItem add_keyword_set_item_inner(Db& db, int64_t set_id, const std::string& keyword);

// Gives the listed items of the set positions 0, 1, 2, ... in list order (an id listed twice
// where it first stands), with one statement for the whole list; ids that are not items of the
// set change nothing. A list naming more items than the set holds is refused (listed_ids.h).
void reorder_keyword_set_items_inner(Db& db, int64_t set_id, const std::vector<int64_t>& item_ids);

}  // namespace phorvex
