/*
 * Holds the catalog's SQLite layout and brings a new or older database up to it at start-up. The
 * order is open_catalog, run_schema, run_column_migrations, run_keyword_set_migration: the ALTER
 * statements need the photos table, and the keyword step reads and writes tables the batch
 * creates. All of it runs at each start, so every step has to tolerate finding its work done,
 * through IF NOT EXISTS, an ignored duplicate column or a marker row. The database itself is the
 * only record of how far an earlier start got.
 */
#include "app/src/catalog/catalog_schema.h"

#include "app/src/catalog/pending_edits.h"
#include "app/src/catalog/rename_journal.h"
#include "app/src/catalog/trash_journal.h"
#include "app/src/core/savepoint.h"

namespace phorvex {

// IF NOT EXISTS leaves a table that is already there as it is, so a column added to a CREATE TABLE
// here would reach new catalogs only; columns for existing ones go into kColumnMigrations.
// Deleting a folder takes its subfolders, their photos and the photos' keyword links with it, but
// leaves the keywords rows. Keyword names are unique without regard to ASCII case, so "Sea" and
// "sea" can't both be stored.
const char* const kSchemaBatch = R"SQL(
CREATE TABLE IF NOT EXISTS folders (
    id INTEGER PRIMARY KEY,
    path TEXT NOT NULL UNIQUE,
    name TEXT NOT NULL,
    parent_id INTEGER REFERENCES folders(id) ON DELETE CASCADE
);
CREATE INDEX IF NOT EXISTS idx_folders_parent ON folders(parent_id);
CREATE TABLE IF NOT EXISTS photos (
    id INTEGER PRIMARY KEY,
    folder_id INTEGER NOT NULL REFERENCES folders(id) ON DELETE CASCADE,
    path TEXT NOT NULL UNIQUE,
    filename TEXT NOT NULL,
    extension TEXT NOT NULL,
    file_size INTEGER,
    file_mtime INTEGER,
    imported_at INTEGER NOT NULL,
    make TEXT,
    model TEXT,
    lens TEXT,
    date_taken TEXT,
    gps_lat REAL,
    gps_lon REAL,
    aperture REAL,
    shutter_speed REAL,
    iso INTEGER,
    focal_length REAL,
    width INTEGER,
    height INTEGER,
    raw_exif_json TEXT
);
CREATE INDEX IF NOT EXISTS idx_photos_folder ON photos(folder_id);
CREATE TABLE IF NOT EXISTS keywords (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE COLLATE NOCASE
);
CREATE TABLE IF NOT EXISTS photo_keywords (
    photo_id INTEGER NOT NULL REFERENCES photos(id) ON DELETE CASCADE,
    keyword_id INTEGER NOT NULL REFERENCES keywords(id) ON DELETE CASCADE,
    PRIMARY KEY (photo_id, keyword_id)
);
CREATE INDEX IF NOT EXISTS idx_photo_keywords_keyword ON photo_keywords(keyword_id);
CREATE TABLE IF NOT EXISTS keyword_templates (
    id INTEGER PRIMARY KEY,
    keyword TEXT NOT NULL,
    position INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS keyword_sets (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    position INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS keyword_set_items (
    id INTEGER PRIMARY KEY,
    set_id INTEGER NOT NULL REFERENCES keyword_sets(id) ON DELETE CASCADE,
    keyword TEXT NOT NULL,
    position INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_keyword_set_items_set ON keyword_set_items(set_id);
CREATE TABLE IF NOT EXISTS app_settings (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS geocode_cache (
    lat_round REAL NOT NULL,
    lon_round REAL NOT NULL,
    place TEXT NOT NULL,
    PRIMARY KEY (lat_round, lon_round)
);
-- The "Open With" list is pruned to OPEN_WITH_APPS_LIMIT rows by last_used_at.
CREATE TABLE IF NOT EXISTS open_with_apps (
    path TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    last_used_at INTEGER NOT NULL
);
)SQL";

// New statements belong at the end, because their order is the order of the columns in the table.
// A NOT NULL column needs a default other than NULL, which the rows already stored then take: an
// older photo gets dirty 0 and orientation 1.
const std::vector<std::string> kColumnMigrations = {
    "ALTER TABLE photos ADD COLUMN copyright TEXT",
    "ALTER TABLE photos ADD COLUMN artist TEXT",
    "ALTER TABLE photos ADD COLUMN dirty INTEGER NOT NULL DEFAULT 0",
    "ALTER TABLE photos ADD COLUMN place TEXT",
    "ALTER TABLE photos ADD COLUMN orientation INTEGER NOT NULL DEFAULT 1",
    "ALTER TABLE photos ADD COLUMN has_serial_numbers INTEGER NOT NULL DEFAULT 0",
    "ALTER TABLE photos ADD COLUMN title TEXT",
    "ALTER TABLE photos ADD COLUMN caption TEXT",
    "ALTER TABLE photos ADD COLUMN rating INTEGER",
    "ALTER TABLE photos ADD COLUMN color_label TEXT",
    "ALTER TABLE photos ADD COLUMN shutter_count INTEGER",
    "ALTER TABLE photos ADD COLUMN look_name TEXT",
    // The finer stamp of the photo's file and the stamp of its sidecar (file_stamp.h).
    "ALTER TABLE photos ADD COLUMN file_mtime_ns INTEGER",
    "ALTER TABLE photos ADD COLUMN file_ctime_ns INTEGER",
    "ALTER TABLE photos ADD COLUMN file_inode INTEGER",
    // 1 once the sidecar columns hold what was beside the photo when it was read (all of them
    // NULL: no sidecar); NULL in rows read before sidecars were stamped.
    "ALTER TABLE photos ADD COLUMN sidecar_stamped INTEGER",
    "ALTER TABLE photos ADD COLUMN sidecar_size INTEGER",
    "ALTER TABLE photos ADD COLUMN sidecar_mtime_ns INTEGER",
    "ALTER TABLE photos ADD COLUMN sidecar_ctime_ns INTEGER",
    "ALTER TABLE photos ADD COLUMN sidecar_inode INTEGER",
    // The digests that tell a change of the change time alone from a change of the content.
    "ALTER TABLE photos ADD COLUMN file_digest TEXT",
    "ALTER TABLE photos ADD COLUMN sidecar_digest TEXT",
};

Db open_catalog(const std::string& path) {
  Db db = Db::open(path);
  // A lock held by another connection is waited for up to five seconds before a statement fails as
  // busy.
  db.set_busy_timeout(5000);
  // SQLite keeps this setting per connection, not in the file, and ignores a change of it inside a
  // transaction, so it is made right after opening. Without it the ON DELETE CASCADE clauses do
  // nothing.
  db.execute_batch("PRAGMA foreign_keys=1");
  return db;
}

void run_schema(Db& db) { db.execute_batch(kSchemaBatch); }

namespace {

// What a save is about to write (app/src/editing/save_intent.h), created when missing.
void run_save_intent_migration(Db& db) {
  // The photo's id is the primary key, so a photo has at most one intent, and the row goes when
  // the photo is deleted. Of the columns after it, only keywords may be NULL.
  db.execute_batch(
      "CREATE TABLE IF NOT EXISTS photo_save_intents (\n"
      "    photo_id INTEGER PRIMARY KEY REFERENCES photos(id) ON DELETE CASCADE,\n"
      "    mode TEXT NOT NULL,\n"
      "    fields TEXT NOT NULL,\n"
      "    keywords TEXT,\n"
      "    removed_keywords TEXT NOT NULL,\n"
      "    stamps TEXT NOT NULL\n"
      ")");
}

}  // namespace

void run_column_migrations(Db& db) {
  // SQLite has no ADD COLUMN IF NOT EXISTS, so each statement is simply tried. If a start stops
  // after five columns, the next one finds those five as duplicates and adds the rest.
  for (const auto& statement : kColumnMigrations) {
    try {
      db.execute_batch(statement);
    } catch (const SqliteError& e) {
      // The text is compared because SQLite gives a duplicate column only its general error code.
      // Any other failure leaves the function, so neither the later columns nor the tables below
      // are attempted.
      if (std::string(e.what()).find("duplicate column name") == std::string::npos) throw;
    }
  }
  run_pending_edits_migration(db);
  run_rename_journal_migration(db);
  run_save_intent_migration(db);
  run_trash_journal_migration(db);
}

void run_keyword_set_migration(Db& db) {
  {
    auto marker = db.prepare("SELECT value FROM app_settings WHERE key = 'keyword_sets_migrated'");
    // Only the row's presence counts; its value is not looked at.
    if (marker.step()) return;
  }
  // The set, its items and the marker are written together, so an interrupted start never
  // leaves a set without its marker (and never creates a second set on the next start).
  with_immediate_transaction(db, [&] {
    int64_t legacy = 0;
    {
      auto count = db.prepare("SELECT COUNT(*) FROM keyword_templates");
      if (count.step()) legacy = count.get_int64(0);
    }
    // An empty list creates no set, yet the marker below is still written, so keywords put into
    // keyword_templates later are not turned into a set.
    if (legacy >= 1) {
      db.prepare("INSERT INTO keyword_sets (name, position) VALUES ('My Keywords', 0)").run();
      // Read before any other insert on this connection, which would replace it.
      int64_t set_id = db.last_insert_rowid();
      // Sorting by position makes the new item ids rise in list order: sea 2, beach 0, sun 1 are
      // stored as beach, sun, sea with their positions unchanged. The old rows stay in
      // keyword_templates.
      auto items = db.prepare(
          "INSERT INTO keyword_set_items (set_id, keyword, position)\n"
          "                 SELECT ?1, keyword, position FROM keyword_templates ORDER BY position");
      items.bind(1, set_id).run();
    }
    // As the key is the table's primary key, a second marker is refused, and that error undoes a
    // set made in the same transaction.
    db.prepare("INSERT INTO app_settings (key, value) VALUES ('keyword_sets_migrated', '1')").run();
  });
}

}  // namespace phorvex
