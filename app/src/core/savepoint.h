// Runs a group of catalog statements as one unit: a SAVEPOINT released on success and rolled
// back when the work throws, so a failure never leaves half of the group written. Nests inside
// an open transaction. Thread-safety: the caller holds the catalog's `db` lock.
#pragma once

#include <utility>

#include "app/src/core/sqlite_db.h"

namespace phorvex {

template <typename F>
decltype(auto) with_savepoint(Db& db, F&& work) {
  db.execute_batch("SAVEPOINT editing_unit");
  try {
    if constexpr (std::is_void_v<decltype(work())>) {
      std::forward<F>(work)();
      db.execute_batch("RELEASE editing_unit");
    } else {
      auto result = std::forward<F>(work)();
      db.execute_batch("RELEASE editing_unit");
      return result;
    }
  } catch (...) {
    try {
      db.execute_batch("ROLLBACK TO editing_unit; RELEASE editing_unit");
    } catch (const SqliteError&) {
    }
    throw;
  }
}

}  // namespace phorvex
