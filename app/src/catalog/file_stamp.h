// FileStamp: a photo file's size and modification time (whole seconds), as the catalog keeps them
// in `file_size` and `file_mtime`. Import and rescan store it, a save or a discard stores the
// file's new one, and a direct save compares it with the file on disk before writing.
// Thread-safety: the catalog functions use the caller's connection under its lock; reading the
// stamp on disk is safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/src/core/sqlite_db.h"

namespace phorvex {

struct FileStamp {
  std::optional<int64_t> size;
  std::optional<int64_t> mtime;  // none before 1970
};

// The stamp of the file at `path` (links followed); none when it can't be read.
std::optional<FileStamp> file_stamp_on_disk(const std::string& path);

// The stamp the catalog keeps for a photo (both none for an id without a row).
FileStamp file_stamp_in_catalog(Db& db, int64_t photo_id);

// Keeps `stamp` as the photo's.
void write_file_stamp(Db& db, int64_t photo_id, const FileStamp& stamp);

}  // namespace phorvex
