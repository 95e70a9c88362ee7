// The command restore_photo_values: the Undo of an edit. It puts back the values and keyword lists
// the photos had before the edit, as they were remembered, without validating them again: a value
// the file holds (an empty aperture, a rating of -1, a colour label or a date written by another
// program) comes back even though no edit could type it. The pending record follows what is put
// back: a field (or keyword list) back at the value its file holds is no longer pending, any
// other stays or becomes pending with the file's value; a photo that was clean before the edit
// is clean again and the next save writes nothing for it.
// Thread-safety: takes the catalog's `db` lock for its whole body.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

#include "app/src/catalog/catalog_state.h"
#include "app/src/core/sqlite_db.h"
#include "app/src/editing/edit_records.h"

namespace phorvex {

// Puts one photo back, as one unit. A field's value must have its field's kind (a text field
// takes a text or null, a numeric field a number or null); throws Error naming the field
// otherwise, before anything is written. An id without a row throws PhotoNotFound ("Photo not
// found").
void restore_photo(Db& db, const RememberedPhoto& photo);

// A photo listed in several records once, where it is first listed: a field named again takes its
// last value, and the last keyword list given stands (what putting the records back one after
// another would leave).
std::vector<RememberedPhoto> fold_remembered_photos(const std::vector<RememberedPhoto>& photos);

// The fold above, one record at a time: `later` merged into the record that first listed its photo.
inline int64_t listed_photo(const RememberedPhoto& photo) { return photo.photo_id; }
void fold_repeat(RememberedPhoto& into, RememberedPhoto&& later);

// Command restore_photo_values: every photo put back once (its records folded as above) and
// counted once. An unknown field or a value of the wrong kind, a keyword list longer than a photo
// takes (keywords.h), or a list naming more photos than the catalog holds, fails the whole
// command before anything is written; a photo that can't be written, or is no longer in the
// catalog ("Photo not found"), counts as failed. Answers UpdateCounts.
nlohmann::ordered_json restore_photo_values(CatalogState& state,
                                            const std::vector<RememberedPhoto>& photos);

}  // namespace phorvex
