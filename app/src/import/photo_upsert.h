// The photo upsert of imports and rescans: one `photos` row per file with its 30 columns and the
// stamps of its file and sidecar as they were before the read, and the file's keywords as the
// photo's keyword list. A file already in the catalog (same path text)
// gets every column but path and imported_at replaced, and its keywords. A row with pending edits
// keeps its pending fields and (when they are pending) its keywords, and the pending record
// learns what the file holds now; its other columns follow the file. place is never written here.
// Thread-safety: uses the caller's connection.
#pragma once

#include <cstdint>
#include <string>

#include "app/src/catalog/file_stamp.h"
#include "app/src/core/sqlite_db.h"
#include "app/src/exiftool/metadata_reader.h"

namespace phorvex {

extern const char* const kPhotoUpsertSql;

// Upserts the row of the file at `path` (valid UTF-8) with its folder, file facts, metadata and
// keywords, and `stamps` taken before `read` was, as one unit. Throws SqliteError with the
// database's message.
void upsert_photo(Db& db, int64_t folder_id, const std::string& path, int64_t imported_at,
                  const MetadataRead& read, const PhotoStamps& stamps);

}  // namespace phorvex
