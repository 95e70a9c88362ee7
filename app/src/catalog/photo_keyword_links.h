// A photo's keyword links: the photo's entries in `photo_keywords`, each pointing to a name of
// the shared vocabulary (`keywords`, unique under NOCASE), added there when new. Edits, discards,
// imports and rescans replace a photo's list through here.
// Thread-safety: runs with the caller holding the catalog's `db` lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/src/core/sqlite_db.h"

namespace phorvex {

// Replaces the photo's links with exactly `names` (no cleaning); names that resolve to one
// vocabulary entry make one link. The replacement is one unit: when a statement fails, the photo
// keeps its old list whole. Does not mark the photo dirty.
void write_photo_keywords(Db& db, int64_t photo_id, const std::vector<std::string>& names);

}  // namespace phorvex
