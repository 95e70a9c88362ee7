// The commands whose bodies live in the dispatcher itself: loading the whole library, clearing
// it, saving and discarding pending edits, editing one field, the keyword commands for photos and
// the keyword-set item commands that keep positions. Each takes the catalog and holds its `db`
// lock for the whole body (edit_photo_field lets the editing service take it).
// Thread-safety: safe from any thread; serialised by the catalog lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/src/catalog/catalog_state.h"
#include "app/src/commands/command_answer.h"
#include "app/src/core/json_text.h"

namespace phorvex {

// {"folders": [...], "photos": [...]}: written from the rows under the lock, in pieces that are
// sent while the rest is written.
StreamedAnswer get_catalog(CatalogState& state);

// Deletes keyword links, photos, folders and keywords in one transaction (a failure leaves the
// catalog unchanged), then every file of the thumbnail folder. Keyword sets, settings, the
// geocoding cache and the remembered applications stay.
void clear_library(CatalogState& state);

// The editing service's one-field edit (it takes the lock itself), answered as the whole photo.
JsonText edit_photo_field(CatalogState& state, int64_t photo_id, const std::string& field,
                          const std::string& value);

// The photo's keywords replaced by the cleaned list; answers the reloaded photo.
JsonText set_photo_keywords(CatalogState& state, int64_t photo_id,
                            const std::vector<std::string>& keywords);
// Each photo's keywords followed by `keywords` (existing letter case wins); UpdateCounts.
nlohmann::ordered_json add_keywords_to_photos(CatalogState& state,
                                              const std::vector<int64_t>& photo_ids,
                                              const std::vector<std::string>& keywords);
// The same keyword list for every photo (an empty list removes them all); UpdateCounts.
nlohmann::ordered_json set_keywords_for_photos(CatalogState& state,
                                               const std::vector<int64_t>& photo_ids,
                                               const std::vector<std::string>& keywords);

// {"id", "keyword", "position"}: the set's item with that keyword (any letter case), or a new
// one appended at the end. "Keyword can't be empty" for a blank keyword.
nlohmann::ordered_json add_keyword_set_item(CatalogState& state, int64_t set_id,
                                            const std::string& keyword);

// Gives the listed items of the set the positions 0, 1, 2, ... in the order given.
void reorder_keyword_set_items(CatalogState& state, int64_t set_id,
                               const std::vector<int64_t>& item_ids);

}  // namespace phorvex
