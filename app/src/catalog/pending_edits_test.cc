#include "app/src/catalog/pending_edits.h"

#include <gtest/gtest.h>

#include "app/src/catalog/catalog_schema.h"
#include "tests/catalog_fixture.h"

namespace phorvex {
namespace {

using testing::add_folder;
using testing::add_photo;

class PendingEditsTest : public ::testing::Test {
 protected:
  PendingEditsTest() : db_(testing::memory_catalog()) {
    int64_t folder = add_folder(db_, "/p");
    photo_ = add_photo(db_, folder, "/p/a.jpg");
  }
  bool dirty() {
    Statement stmt = db_.prepare("SELECT dirty FROM photos WHERE id = ?1");
    stmt.bind(1, photo_);
    return query_row(stmt, [](Statement& row) { return row.get_bool(0); });
  }

  Db db_;
  int64_t photo_ = 0;
};

// A field is pending while its catalog value differs from the file's; going back to the file's
// value (by any number of steps) is no edit.
TEST_F(PendingEditsTest, AFieldIsPendingOnlyAwayFromTheFilesValue) {
  struct Step {
    CellValue before, after;
    bool pending;
  };
  const CellValue in_file = std::string("Old title");
  const Step steps[] = {
      {in_file, in_file, false},                           // same value: nothing
      {in_file, std::string("New"), true},                 // changed
      {std::string("New"), std::monostate{}, true},        // cleared: still away from the file
      {std::monostate{}, in_file, false},                  // back: no edit
      {in_file, std::monostate{}, true},                   // cleared
  };
  for (const Step& step : steps) {
    note_field_edit(db_, photo_, "title", step.before, step.after);
    EXPECT_EQ(pending_edits(db_, photo_).has_field("title"), step.pending);
    EXPECT_EQ(dirty(), step.pending);
  }
  EXPECT_EQ(pending_file_value(db_, photo_, "title"), std::optional<CellValue>(in_file));
  clear_pending_edits(db_, photo_);
  EXPECT_TRUE(pending_edits(db_, photo_).empty());
  EXPECT_FALSE(dirty());
}

TEST_F(PendingEditsTest, NumbersCompareAsNumbers) {
  EXPECT_TRUE(same_cell_value(int64_t{3}, 3.0));
  EXPECT_FALSE(same_cell_value(int64_t{3}, std::string("3")));
  EXPECT_FALSE(same_cell_value(std::monostate{}, 0.0));
  note_field_edit(db_, photo_, "iso", int64_t{100}, int64_t{200});
  note_field_edit(db_, photo_, "focalLength", 50.0, 35.0);
  note_keywords_edit(db_, photo_, {"Sea"}, {});
  PendingEdits pending = pending_edits(db_, photo_);
  EXPECT_EQ(pending.fields, (std::set<std::string>{"focalLength", "iso"}));
  EXPECT_TRUE(pending.keywords);
  note_field_edit(db_, photo_, "iso", int64_t{200}, 100.0);
  note_field_edit(db_, photo_, "focalLength", 35.0, 50.0);
  note_keywords_edit(db_, photo_, {}, {"Sea"});
  EXPECT_TRUE(pending_edits(db_, photo_).empty());
  EXPECT_FALSE(dirty());
}

// What a rescan tells the record: a pending field whose edit the file now holds stops pending;
// another remembers the file's new value; a field not pending is not recorded.
TEST_F(PendingEditsTest, TheFilesNewValuesUpdateTheRecord) {
  note_field_edit(db_, photo_, "title", std::string("A"), std::string("B"));
  note_field_edit(db_, photo_, "artist", std::string("X"), std::string("Y"));
  note_file_value(db_, photo_, "title", std::string("B"), std::string("B"));
  note_file_value(db_, photo_, "artist", std::string("Z"), std::string("Y"));
  note_file_value(db_, photo_, "caption", std::string("new"), std::monostate{});
  EXPECT_EQ(pending_edits(db_, photo_).fields, std::set<std::string>{"artist"});
  EXPECT_EQ(pending_file_value(db_, photo_, "artist"), std::optional<CellValue>(std::string("Z")));
  note_keywords_edit(db_, photo_, {"a"}, {"b"});
  note_file_keywords(db_, photo_, {"b"}, {"b"});
  EXPECT_FALSE(pending_edits(db_, photo_).keywords);
  EXPECT_EQ(pending_edits(db_, photo_).fields, std::set<std::string>{"artist"});
}

TEST_F(PendingEditsTest, AnIdWithoutARowRecordsNothing) {
  note_field_edit(db_, 999, "title", std::monostate{}, std::string("x"));
  EXPECT_FALSE(db_.prepare("SELECT 1 FROM photo_pending_edits").step());
}

// A catalog from before the record: its cleared fields stay pending clears, and a photo that was
// dirty keeps its keywords and each field with a value pending, so the next save writes what it
// would have written before.
TEST(PendingEditsMigrationTest, OldCatalogsKeepTheirPendingEdits) {
  Db db = Db::open_memory();
  db.execute_batch("PRAGMA foreign_keys=1");
  run_schema(db);
  for (const std::string& alter : kColumnMigrations) db.execute_batch(alter);
  db.execute_batch(
      "CREATE TABLE photo_cleared_fields (\n"
      "    photo_id INTEGER NOT NULL REFERENCES photos(id) ON DELETE CASCADE,\n"
      "    field TEXT NOT NULL,\n"
      "    PRIMARY KEY (photo_id, field));\n"
      "INSERT INTO folders (id, path, name) VALUES (1, '/p', 'p');\n"
      "INSERT INTO photos (id, folder_id, path, filename, extension, imported_at, dirty, title,\n"
      "                    rating, lens)\n"
      "    VALUES (1, 1, '/p/a.jpg', 'a.jpg', 'jpg', 0, 1, NULL, 4, NULL),\n"
      "           (2, 1, '/p/b.jpg', 'b.jpg', 'jpg', 0, 0, 'Clean', NULL, 'EF'),\n"
      "           (3, 1, '/p/c.jpg', 'c.jpg', 'jpg', 0, 1, NULL, NULL, NULL);\n"
      "INSERT INTO photo_cleared_fields (photo_id, field) VALUES (1, 'title'), (3, 'caption');");

  run_column_migrations(db);
  run_column_migrations(db);  // a second start changes nothing

  PendingEdits first = pending_edits(db, 1);
  EXPECT_EQ(first.fields, (std::set<std::string>{"rating", "title"}));
  EXPECT_TRUE(first.keywords);
  EXPECT_TRUE(pending_edits(db, 2).empty());
  EXPECT_EQ(pending_edits(db, 3).fields, std::set<std::string>{"caption"});
  // Which value the file holds was not kept: going back to any value keeps the field pending.
  EXPECT_EQ(pending_file_value(db, 1, "title"), std::nullopt);
  note_field_edit(db, 1, "title", std::monostate{}, std::monostate{});
  EXPECT_TRUE(pending_edits(db, 1).has_field("title"));
  Statement old_table =
      db.prepare("SELECT COUNT(*) FROM sqlite_master WHERE name = 'photo_cleared_fields'");
  EXPECT_EQ(query_row(old_table, [](Statement& row) { return row.get_int64(0); }), 0);
  Statement dirty = db.prepare("SELECT group_concat(dirty) FROM (SELECT dirty FROM photos ORDER BY id)");
  EXPECT_EQ(query_row(dirty, [](Statement& row) { return row.get_text(0); }), "1,0,1");
}

}  // namespace
}  // namespace phorvex
