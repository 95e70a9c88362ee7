// Reading one photo of the catalog again, the way a rescan reads it: its row follows its file (in
// sidecar mode merged with its sidecar), its pending edits stay on top, and the stamps of its file
// and sidecar are those of the read. Used when another photo's save has written a file this photo
// reads (a sidecar two photos share).
// Thread-safety: the caller holds the catalog's `db` lock; ExifTool runs on the caller's thread.
#pragma once

#include <cstdint>

#include "app/src/catalog/write_mode.h"
#include "app/src/core/sqlite_db.h"

namespace phorvex {

// Reads the photo again (see above). A photo whose file can't be read keeps its row as it is.
// Throws SqliteError when its row can't be written.
void reread_photo(Db& db, int64_t photo_id, WriteMode mode);

}  // namespace phorvex
