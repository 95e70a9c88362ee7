// CatalogState: the one catalog of the process: the thumbnail folder, the catalog connection
// behind the `db` lock and the Trash undo list behind the `trash_undo` lock. Lock order: `db`
// first, then `trash_undo`. Registered once by the set-up step; lives until the process ends.
// Thread-safety: shared by every thread; each member is used only under its own lock.
#pragma once

#include <filesystem>

#include "app/src/core/poison_mutex.h"
#include "app/src/core/sqlite_db.h"
#include "app/src/catalog/trash_undo_store.h"

namespace phorvex {

struct CatalogState {
  CatalogState(std::filesystem::path thumbnails, Db connection)
      : thumbnails_dir(std::move(thumbnails)), db(std::move(connection)) {}

  std::filesystem::path thumbnails_dir;
  PoisonMutex<Db> db;
  PoisonMutex<TrashUndoStore> trash_undo;
};

}  // namespace phorvex
