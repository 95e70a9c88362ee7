// Runs a group of catalog statements as one unit, so a failure never leaves half of the group
// written: `with_savepoint` nests inside an open transaction, `with_immediate_transaction` opens
// one of its own. A unit that SQLite ended on its own (a full disk) fails with the failure that
// ended it. Thread-safety: the caller holds the catalog's `db` lock.
#pragma once

#include <utility>

#include "app/src/core/sqlite_db.h"

namespace phorvex {

// True when the catalog file itself failed (its disk full or read-only, a failing disk): no
// further change can be recorded either.
inline bool catalog_file_failed(const Error& e) {
  const auto* sqlite = dynamic_cast<const SqliteError*>(&e);
  if (!sqlite) return false;
  switch (sqlite->code() & 0xff) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_NOMEM:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
      return true;
    default:
      return false;
  }
}

// True when a failure inside a unit means the catalog can't go on with it: the catalog file
// failed or SQLite ended the open transaction on its own. A bulk command then stops with that
// failure instead of counting one photo as failed and going on outside the unit.
inline bool catalog_failed(Db& db, const Error& e) {
  return catalog_file_failed(e) || !db.in_transaction();
}

namespace savepoint_detail {
// Ends a unit whose work went through: a unit that SQLite already ended after a failure inside
// it (which someone caught) reports that failure, never "no such savepoint".
inline void finish(Db& db, const char* sql) {
  if (!db.in_transaction()) throw Db::last_failure();
  db.execute_batch(sql);
}
}  // namespace savepoint_detail

template <typename F>
decltype(auto) with_savepoint(Db& db, F&& work) {
  db.execute_batch("SAVEPOINT editing_unit");
  try {
    if constexpr (std::is_void_v<decltype(work())>) {
      std::forward<F>(work)();
      savepoint_detail::finish(db, "RELEASE editing_unit");
    } else {
      auto result = std::forward<F>(work)();
      savepoint_detail::finish(db, "RELEASE editing_unit");
      return result;
    }
  } catch (...) {
    try {
      if (db.in_transaction()) db.execute_batch("ROLLBACK TO editing_unit; RELEASE editing_unit");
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
    savepoint_detail::finish(db, "COMMIT");
  } catch (...) {
    try {
      if (db.in_transaction()) db.execute_batch("ROLLBACK");
    } catch (const Error&) {
    }
    throw;
  }
}

}  // namespace phorvex
