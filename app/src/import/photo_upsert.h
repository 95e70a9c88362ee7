// The photo upsert of imports and rescans: one `photos` row per file with its 30 columns, and the
// file's keywords as the photo's keyword list. A file already in the catalog (same path text)
// gets every column but path and imported_at replaced, unless its row has pending edits
// (dirty = 1): that row and its keywords stay exactly as they were, and the upsert still
// succeeds. dirty and place are never written here.
// Thread-safety: uses the caller's connection.
#pragma once

#include <cstdint>
#include <string>

#include "app/src/core/sqlite_db.h"
#include "app/src/exiftool/metadata_reader.h"

namespace phorvex {

extern const char* const kPhotoUpsertSql;

// Upserts the row of the file at `path` (valid UTF-8) with its folder, file facts, metadata and
// keywords, as one unit. Throws SqliteError with the database's message.
void upsert_photo(Db& db, int64_t folder_id, const std::string& path, int64_t imported_at,
                  const MetadataRead& read);

}  // namespace phorvex
