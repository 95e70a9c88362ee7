// Reading a catalog row into a RowSnapshot and binding its values back, each with the type it was
// stored with, so a row re-created from a snapshot equals the original column by column.
// Thread-safety: the caller holds the catalog's `db` lock.
#pragma once

#include "app/src/core/sqlite_db.h"
#include "app/src/trash/trash_batch.h"

namespace phorvex {

// The row `stmt` is positioned on, every column paired with its name.
RowSnapshot read_row_as_pairs(const Statement& stmt);

// Binds `value` as parameter `index` with its own type.
void bind_sql_value(Statement& stmt, int index, const SqlValue& value);

}  // namespace phorvex
