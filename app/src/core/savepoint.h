// Runs a group of catalog statements as one unit, so a failure never leaves half of the group
// written: `with_savepoint` nests inside an open transaction, `with_immediate_transaction` opens
// one of its own. Thread-safety: the caller holds the catalog's `db` lock.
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

// "BEGIN IMMEDIATE", the work, "COMMIT"; when the work or the commit throws, "ROLLBACK" (whose
// own failure is dropped: the failed statement may already have ended the transaction) and the
// first error goes on.
template <typename F>
void with_immediate_transaction(Db& db, F&& work) {
  db.execute_batch("BEGIN IMMEDIATE");
  try {
    std::forward<F>(work)();
    db.execute_batch("COMMIT");
  } catch (...) {
    try {
      db.execute_batch("ROLLBACK");
    } catch (const Error&) {
    }
    throw;
  }
}

}  // namespace phorvex
