// Cleared fields: which editable fields of a photo the user emptied since its last save or
// discard, kept in the catalog table `photo_cleared_fields` (created with the catalog's schema). Saving removes exactly these tags
// from the file or sidecar; a NULL column that was merely unreadable is never written as a
// deletion. Thread-safety: the caller holds the catalog's `db` lock.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "app/src/core/sqlite_db.h"
#include "app/src/editing/editable_field.h"

namespace phorvex {

// Records that `field` of the photo was cleared (nothing for an id without a row) or, when
// `cleared` is false, that it holds a value again.
void note_field_cleared(Db& db, int64_t photo_id, const EditableField& field, bool cleared);

// The keys of the photo's cleared fields.
std::set<std::string> cleared_field_keys(Db& db, int64_t photo_id);

// Forgets every cleared field of the photo (after a save or a discard).
void forget_cleared_fields(Db& db, int64_t photo_id);

}  // namespace phorvex
