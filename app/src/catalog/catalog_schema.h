// The catalog's schema batch, its column migrations and the one-time keyword-set
// migration. Run once at start-up on the one connection, before anything else can use it.
// Thread-safety: the caller owns the connection (or holds the catalog's `db` lock).
#pragma once

#include <string>
#include <vector>

#include "app/src/core/sqlite_db.h"

namespace phorvex {

extern const char* const kSchemaBatch;
extern const std::vector<std::string> kColumnMigrations;

// Opens catalog.sqlite with the connection settings (busy timeout 5000 ms, foreign keys on).
Db open_catalog(const std::string& path);

void run_schema(Db& db);
// Each ALTER in order; "duplicate column name" failures are ignored, any other fails. Then the
// pending-edits record, the rename journal and the save intents are created when missing
// (run_pending_edits_migration, run_rename_journal_migration, run_save_intent_migration).
void run_column_migrations(Db& db);
// Moves the legacy keyword list into a set named "My Keywords", once per catalog.
void run_keyword_set_migration(Db& db);

}  // namespace phorvex
