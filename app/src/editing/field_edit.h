// Field edits: the one write path of a typed value into a photo's catalog row (the field becomes
// pending; files are not touched until it is saved), and the edit commands built on it.
// Thread-safety: the Db-taking functions run with the caller holding the catalog's `db` lock; the
// CatalogState-taking commands take that lock themselves for their whole body.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <vector>

#include "app/src/catalog/catalog_state.h"
#include "app/src/catalog/photo.h"
#include "app/src/catalog/update_counts.h"
#include "app/src/core/sqlite_db.h"
#include "app/src/editing/edit_records.h"
#include "app/src/editing/editable_field.h"

namespace phorvex {

// Validates `raw` for `key`, writes it into the photo's row and records the field in the pending
// record (pending edits): a value other than the file's makes the field pending, the file's own
// value (also typed back exactly as stored, untrimmed) makes it not pending; `dirty` follows. A
// coordinate edit also clears `place`. The edit is one unit: it is written whole or not at all.
// An id without a row changes nothing and succeeds. Throws Error (validation, or more text than the
// photo's file can hold: exif_text_room.h) or SqliteError.
void apply_field_edit(Db& db, int64_t photo_id, std::string_view key, std::string_view raw);

// Applies several edits to one photo as a single unit (all written or none), e.g. a position's
// latitude and longitude.
void apply_field_edits_together(Db& db, int64_t photo_id, std::span<const FieldValue> edits);

// Command edit_photo_field: one edit, answered with the reloaded photo.
Photo edit_photo_field_inner(CatalogState& state, int64_t photo_id, const std::string& field,
                             const std::string& value);

// The bulk commands below edit each listed photo once (an id listed twice counts once); a photo
// no longer in the catalog counts as failed and the others are edited. A failure of the catalog
// itself (its disk full or read-only) fails the whole command with its reason, nothing written.

// Command batch_edit_field: the same value for many photos; an invalid value, or a text too long
// for any of the photos' files, fails the whole command before anything is written.
nlohmann::ordered_json batch_edit_field(CatalogState& state, const std::vector<int64_t>& photo_ids,
                                        const std::string& field, const std::string& value);

// Command apply_fields: several values for many photos; the first invalid value, or texts too
// long for any of the photos' files, fail the whole command before anything is written. A position's two coordinates are written together.
nlohmann::ordered_json apply_fields(CatalogState& state, const std::vector<int64_t>& photo_ids,
                                    const std::vector<FieldValue>& fields);

// Command shift_timestamps: moves each photo's capture date by `delta_seconds`. A photo without a
// date, with an unreadable one, or whose shifted date cannot be represented counts as failed.
nlohmann::ordered_json shift_timestamps(CatalogState& state, const std::vector<int64_t>& photo_ids,
                                        int64_t delta_seconds);


}  // namespace phorvex
