// The page's get_preview command: a catalog photo's preview. Making one is an interactive read:
// no background thumbnail job starts meanwhile.
// Thread-safety: holds the catalog lock only to read the photo's path and orientation.
#pragma once

#include <cstdint>

#include "app/src/catalog/catalog_state.h"
#include "app/src/core/json_text.h"
#include "app/src/core/pending.h"

namespace phorvex {

// The photo's preview as a JSON array of numbers, one per byte, answered from the blocking job's
// completion. Throws Error when the row can't be read.
Pending<JsonText> get_preview(CatalogState& state, int64_t photo_id);

}  // namespace phorvex
