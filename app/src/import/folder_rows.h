// Folder rows of an import or rescan run: ensure_folder writes the `folders` row of a directory
// and, first, of every directory between it and the run's root, each with its parent. A folder
// that already has a parent keeps it when the run gives it none (importing a subfolder again
// leaves it in its place); a former top-level folder takes the parent the run gives it. The
// file system's root "/" never gets a row: a folder directly below it is a top-level folder.
// Thread-safety: uses the caller's connection; one cache per run.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "app/src/core/sqlite_db.h"

namespace phorvex {

// Folder path (normalized) -> row id, for one run (one root).
using FolderCache = std::unordered_map<std::string, int64_t>;

// The row id of `folder` (a normalized path below or equal to the normalized `root`). Throws
// SqliteError with the database's message.
int64_t ensure_folder(Db& db, FolderCache& cache, const std::string& folder, const std::string& root);

}  // namespace phorvex
