// The page's get_maker_notes command for a catalog photo: the photo's path, make, model and
// orientation from the catalog, then read_maker_notes on the blocking pool.
// Thread-safety: holds the catalog lock only for its one query.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>

#include "app/src/catalog/catalog_state.h"
#include "app/src/makernotes/maker_notes.h"

namespace phorvex {

// Throws Error with the message for the page.
nlohmann::ordered_json get_maker_notes(CatalogState& state, int64_t photo_id);

}  // namespace phorvex
