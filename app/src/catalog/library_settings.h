// The library settings the page stores through the catalog: its sort order and the insights the
// user dismissed. The native side keeps the texts as the page sent them.
// Thread-safety: each command takes the catalog's `db` lock for its few statements.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/src/catalog/catalog_state.h"

namespace phorvex {

// Command get_library_sort: {"key", "direction"}, or null unless both are stored and readable
// (a busy catalog or a value that is not text reads as not stored).
nlohmann::ordered_json get_library_sort(CatalogState& state);
// Command set_library_sort: stores both texts (key first, no transaction); answers null.
nlohmann::ordered_json set_library_sort(CatalogState& state, const std::string& key,
                                        const std::string& direction);

// Command get_dismissed_insights: the stored list, or [] when nothing usable is stored or it
// cannot be read.
nlohmann::ordered_json get_dismissed_insights(CatalogState& state);
// Command set_dismissed_insights: stores the list as a compact JSON array; answers null.
nlohmann::ordered_json set_dismissed_insights(CatalogState& state,
                                              const std::vector<std::string>& types);

// Reads exactly one JSON array of strings, with optional JSON white space around it; anything
// else gives none.
std::optional<std::vector<std::string>> parse_string_array(std::string_view text);

}  // namespace phorvex
