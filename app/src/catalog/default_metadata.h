// Default metadata: the user's default copyright text and artist name, kept in the settings
// store and handed back to the page, which applies them through ordinary field edits.
// Thread-safety: each command takes the catalog's `db` lock for its catalog work.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/src/catalog/catalog_state.h"

namespace phorvex {

// Command get_default_metadata: {"copyright", "artist"}, each the stored text or null.
nlohmann::ordered_json get_default_metadata(CatalogState& state);

// Command set_default_metadata: a value whose trimmed form is not empty is stored trimmed;
// blank, empty or null removes it. Copyright first, then artist, no transaction. Answers null.
nlohmann::ordered_json set_default_metadata(CatalogState& state,
                                            const std::optional<std::string>& copyright,
                                            const std::optional<std::string>& artist);

}  // namespace phorvex
