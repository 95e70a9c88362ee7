// CatalogSnapshot: the whole library as the page loads it: every folder and every photo with its
// keyword names. Read with the `db` lock held, written as JSON text after it is released.
// Thread-safety: plain values; read_catalog_snapshot runs with the caller holding `db`.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/src/catalog/folder.h"
#include "app/src/catalog/photo.h"
#include "app/src/core/sqlite_db.h"

namespace phorvex {

struct CatalogSnapshot {
  std::vector<Folder> folders;
  std::vector<Photo> photos;  // undated photos first, then by date taken and file name
};

// Runs the folder, photo and keyword queries; the first failing query throws its error.
CatalogSnapshot read_catalog_snapshot(Db& db);

// {"folders":[...],"photos":[...]} as compact JSON text.
std::string catalog_snapshot_json_text(const CatalogSnapshot& snapshot);

// The same text written straight from the queries, without building records: the fast path for
// large libraries. Runs with the caller holding `db`; the first failing query throws its error.
std::string read_catalog_snapshot_json(Db& db);

// The same text again, handed to `emit` in pieces of about kSnapshotPieceBytes as the rows are
// read, so it can be sent while the rest is written. Throws like read_catalog_snapshot_json, also
// after some pieces were emitted.
inline constexpr size_t kSnapshotPieceBytes = 1024 * 1024;
void write_catalog_snapshot_json(Db& db, const std::function<void(std::string piece)>& emit);

}  // namespace phorvex
