/*
 * Checks that the start-up steps build a full catalog, complete a partial one, change nothing when
 * repeated, and stop with an error when they can't finish. Most tests use a database in memory;
 * those that reopen the catalog, lock it from a second connection or open it read-only use a file
 * in a temporary folder. Results are read back as lists of text through one helper, so a whole
 * table is compared in one expectation. The keyword-set tests share a fixture with a small legacy
 * list.
 */
#include "app/src/catalog/catalog_schema.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/test_support.h"

namespace phorvex {
namespace {

using Texts = std::vector<std::string>;

// Returns the first column of each row, so queries join several values with ||. A NULL comes back
// as the word "NULL", which keeps it apart from empty text.
Texts texts(Db& db, const std::string& sql) {
  auto query = db.prepare(sql);
  return query_all(query, [](const Statement& row) {
    return row.column_type(0) == SQLITE_NULL ? std::string("NULL") : row.get_text(0);
  });
}

Texts photo_columns(Db& db) { return texts(db, "SELECT name FROM pragma_table_info('photos') ORDER BY cid"); }

// Everything a start could change: the schema objects, the photos columns and the rows of the
// tables the migrations write.
std::string catalog_dump(Db& db) {
  std::string out;
  // Indexes that SQLite makes for UNIQUE and PRIMARY KEY have no SQL text, and joining a NULL
  // would turn their whole line into NULL, hence the COALESCE.
  for (const auto& t : texts(db, "SELECT type || ' ' || name || ' ' || COALESCE(sql, '') FROM sqlite_master ORDER BY name")) out += t + "\n";
  for (const auto& t : photo_columns(db)) out += t + ",";
  for (const auto& t : texts(db, "SELECT id || ' ' || name || ' ' || position FROM keyword_sets")) out += t + "\n";
  for (const auto& t : texts(db, "SELECT set_id || ' ' || keyword || ' ' || position FROM keyword_set_items")) out += t + "\n";
  for (const auto& t : texts(db, "SELECT key || '=' || value FROM app_settings")) out += t + "\n";
  return out;
}

void start(Db& db) {
  run_schema(db);
  run_column_migrations(db);
  run_keyword_set_migration(db);
}

// The first 21 names come from the CREATE TABLE statement, the other 22 from kColumnMigrations in
// its order. A new migration needs its column added here in the same place.
const Texts kAllPhotoColumns = {
    "id", "folder_id", "path", "filename", "extension", "file_size", "file_mtime", "imported_at",
    "make", "model", "lens", "date_taken", "gps_lat", "gps_lon", "aperture", "shutter_speed",
    "iso", "focal_length", "width", "height", "raw_exif_json", "copyright", "artist", "dirty",
    "place", "orientation", "has_serial_numbers", "title", "caption", "rating", "color_label",
    "shutter_count", "look_name", "file_mtime_ns", "file_ctime_ns", "file_inode", "sidecar_stamped",
    "sidecar_size", "sidecar_mtime_ns", "sidecar_ctime_ns", "sidecar_inode", "file_digest",
    "sidecar_digest"};

TEST(CatalogSchemaTest, SchemaBatchCreatesTheTenTablesAndFourIndexes) {
  Db db = Db::open_memory();
  db.execute_batch(kSchemaBatch);
  EXPECT_EQ(texts(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid"),
            (Texts{"folders", "photos", "keywords", "photo_keywords", "keyword_templates",
                   "keyword_sets", "keyword_set_items", "app_settings", "geocode_cache",
                   "open_with_apps"}));
  // The condition on sql leaves out the indexes SQLite makes by itself for UNIQUE and PRIMARY KEY.
  EXPECT_EQ(texts(db, "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY rowid"),
            (Texts{"idx_folders_parent", "idx_photos_folder", "idx_photo_keywords_keyword",
                   "idx_keyword_set_items_set"}));
}

TEST(CatalogSchemaTest, FreshCatalogFileHasEveryColumnAndOnlyTheMarker) {
  testing::TempDir dir;
  Db db = open_catalog((dir / "catalog.sqlite").string());
  start(db);
  EXPECT_EQ(photo_columns(db), kAllPhotoColumns);
  // With no legacy keywords there is no set to make, but the marker is still set.
  EXPECT_EQ(texts(db, "SELECT name FROM keyword_sets"), Texts{});
  EXPECT_EQ(texts(db, "SELECT key || '=' || value FROM app_settings"), Texts{"keyword_sets_migrated=1"});
  EXPECT_EQ(texts(db, "SELECT CAST(foreign_keys AS TEXT) FROM pragma_foreign_keys"), Texts{"1"});
  // Another program's lock is waited for (seconds, not at all): one let go soon lets the write in.
  Db other = Db::open((dir / "catalog.sqlite").string());
  // The lock is let go after 200 ms, well within the 5000 ms that open_catalog allows; without a
  // timeout the insert would fail at once.
  other.execute_batch("BEGIN EXCLUSIVE");
  std::thread letting_go([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    other.execute_batch("ROLLBACK");
  });
  EXPECT_NO_THROW(db.execute_batch("INSERT INTO app_settings (key, value) VALUES ('waited', '1')"));
  // The thread uses `other` by reference, so it must end before that connection does.
  // EXPECT_NO_THROW catches a failing insert, so this line is reached in that case too; destroying
  // an unjoined thread would end the whole program.
  letting_go.join();
}

TEST(CatalogSchemaTest, SecondStartChangesNothing) {
  testing::TempDir dir;
  std::string path = (dir / "catalog.sqlite").string();
  std::string first;
  {
    // The block closes this connection, so the second start works from what the file holds.
    Db db = open_catalog(path);
    start(db);
    first = catalog_dump(db);
  }
  Db db = open_catalog(path);
  start(db);
  EXPECT_EQ(catalog_dump(db), first);
}

TEST(CatalogSchemaTest, IntermediateCatalogGainsExactlyItsMissingColumnsWithDefaults) {
  Db db = Db::open_memory();
  run_schema(db);
  // An earlier build: the first five added columns only, and one photo already stored.
  for (size_t i = 0; i < 5; ++i) db.execute_batch(kColumnMigrations[i]);
  db.execute_batch("INSERT INTO folders (path, name) VALUES ('/p', 'p');"
                   "INSERT INTO photos (folder_id, path, filename, extension, imported_at, copyright) "
                   "VALUES (1, '/p/a.jpg', 'a.jpg', 'jpg', 0, 'c')");
  // The first five statements now fail as duplicates and are passed over; the other 17 add their
  // columns.
  run_column_migrations(db);
  EXPECT_EQ(photo_columns(db), kAllPhotoColumns);
  EXPECT_EQ(texts(db, "SELECT copyright || dirty || orientation || has_serial_numbers || "
                      "COALESCE(look_name, 'none') FROM photos"),
            Texts{"c010none"});
}

TEST(CatalogSchemaTest, OtherAlterFailureStopsStartSayingWhy) {
  testing::TempDir dir;
  std::string path = (dir / "catalog.sqlite").string();
  {
    Db db = Db::open(path);
    run_schema(db);  // no migrated columns yet
  }
  // The mode=ro in the URI lets the connection read but not write, so the first ALTER fails for a
  // reason other than a duplicate column and must come through.
  Db read_only = Db::open("file:" + path + "?mode=ro");
  try {
    run_column_migrations(read_only);
    FAIL() << "expected an error";
  } catch (const SqliteError& e) {
    // The message names the plain path, without the "file:" and "?mode=ro" it was opened with.
    EXPECT_EQ(e.what(), "The catalog couldn't record this: it can only be read (" + path +
                            "). Nothing was changed in it.");
  }
}

// Each test starts with a migrated database in memory and three legacy keywords, but no marker.
// Foreign keys are switched on by hand because open_catalog is not used. The keywords are inserted
// out of position order, so a copy that followed ids instead of positions would show in items().
class KeywordSetMigrationTest : public ::testing::Test {
 protected:
  KeywordSetMigrationTest() : db_(Db::open_memory()) {
    db_.execute_batch("PRAGMA foreign_keys=1");
    run_schema(db_);
    run_column_migrations(db_);
    db_.execute_batch("INSERT INTO keyword_templates (keyword, position) VALUES "
                      "('sea', 2), ('beach', 0), ('sun', 1)");
  }
  Texts sets() { return texts(db_, "SELECT name || ' ' || position FROM keyword_sets"); }
  Texts items() {
    return texts(db_, "SELECT set_id || ' ' || keyword || ' ' || position FROM keyword_set_items ORDER BY id");
  }
  Db db_;
};

TEST_F(KeywordSetMigrationTest, LegacyListBecomesOneSetOnce) {
  run_keyword_set_migration(db_);
  // The second call finds the marker and returns before it counts anything.
  run_keyword_set_migration(db_);
  EXPECT_EQ(sets(), Texts{"My Keywords 0"});
  // Read by id, the items show the order in which they were inserted, which is the order of
  // position.
  EXPECT_EQ(items(), (Texts{"1 beach 0", "1 sun 1", "1 sea 2"}));
  EXPECT_EQ(texts(db_, "SELECT keyword FROM keyword_templates ORDER BY id"), (Texts{"sea", "beach", "sun"}));
  EXPECT_EQ(texts(db_, "SELECT value FROM app_settings WHERE key = 'keyword_sets_migrated'"), Texts{"1"});
}

TEST_F(KeywordSetMigrationTest, MarkerMeansTemplatesAreIgnored) {
  db_.execute_batch("INSERT INTO app_settings (key, value) VALUES ('keyword_sets_migrated', '1')");
  run_keyword_set_migration(db_);
  EXPECT_EQ(sets(), Texts{});
}

TEST_F(KeywordSetMigrationTest, InterruptedMigrationLeavesNoSetWithoutMarker) {
  // The marker is the last write of the migration, so the trigger strikes when the set and its
  // items are already in. ABORT undoes only the statement that raised it; that both tables are
  // empty afterwards is the work of the transaction's rollback.
  db_.execute_batch("CREATE TEMP TRIGGER refuse_marker BEFORE INSERT ON app_settings "
                    "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  try {
    run_keyword_set_migration(db_);
    FAIL() << "expected an error";
  } catch (const SqliteError& e) {
    EXPECT_STREQ(e.what(), "disk full");
  }
  EXPECT_EQ(sets(), Texts{});
  EXPECT_EQ(items(), Texts{});
  db_.execute_batch("DROP TRIGGER refuse_marker");
  // The failed attempt left no marker, so this one does the whole migration.
  run_keyword_set_migration(db_);
  EXPECT_EQ(sets(), Texts{"My Keywords 0"});
}

TEST(KeywordSetMigrationCountTest, FailingCountStopsStartInsteadOfDroppingTheList) {
  Db db = Db::open_memory();
  // A legacy list that cannot be counted: the count query fails while it runs.
  db.execute_batch("CREATE VIEW keyword_templates AS SELECT 'k' AS keyword, 0 AS position, 1 AS id "
                   "WHERE abs(-9223372036854775807 - 1) > 0");
  // The view already has the name keyword_templates, so CREATE TABLE IF NOT EXISTS passes over it
  // and the count reads the view. There, abs of the smallest 64-bit integer overflows, which
  // SQLite reports as an error.
  run_schema(db);
  EXPECT_THROW(run_keyword_set_migration(db), SqliteError);
  // Without a marker the next start tries again; a failed count taken as zero would have set it
  // and left the list behind for good.
  EXPECT_EQ(texts(db, "SELECT key FROM app_settings"), Texts{});
}

}  // namespace
}  // namespace phorvex
