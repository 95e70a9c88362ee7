// The settings store: text values under text keys in the catalog's `app_settings` table.
// Thread-safety: the caller holds the catalog's `db` lock and passes the connection.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/src/core/sqlite_db.h"

namespace phorvex {

// Inserts or replaces the value of `key`; a failing statement throws its SqliteError.
void set_setting(Db& db, std::string_view key, std::string_view value);

// The value of `key`, or none when no row has that key or its value is not text (an integer, a
// real, a blob or NULL). Every other failure (a busy catalog, a missing table, text that is not
// UTF-8) throws, so callers never mistake an unreadable setting for an unset one and overwrite it
// with a default.
std::optional<std::string> get_setting(Db& db, std::string_view key);

// Removes `key` (also fine when no row has it); a failing statement throws.
void delete_setting(Db& db, std::string_view key);

}  // namespace phorvex
