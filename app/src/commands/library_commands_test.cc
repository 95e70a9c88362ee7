/*
 * Sends the library commands through the bridge as JSON calls and checks both the answer and what
 * is left in the tables and the thumbnail folder. `call` gives the raw envelope, `value_of` the
 * value inside it and `error_of` the error text. `sql` and `count` go to the catalog directly,
 * under the same lock, to set up rows and to read state that no answer carries. The expected texts
 * rest on the fixed ids of `fill_library`, so a change to its rows changes what most tests must
 * expect.
 */
#include "app/src/commands/library_commands.h"

#include <gmock/gmock.h>

#include "app/src/catalog/catalog_snapshot.h"
#include "tests/bridge_test_support.h"

namespace phorvex {
namespace {

namespace fs = std::filesystem;

class LibraryCommandsTest : public testing::BridgeTest {
 protected:
  void sql(const std::string& batch) {
    catalog().db.with([&](Db& db) { db.execute_batch(batch); });
  }
  // `table` is pasted behind FROM as it stands, so a caller can add a condition to it:
  // "app_settings WHERE key = 'write_mode'" counts only the matching rows.
  int64_t count(const std::string& table) {
    return catalog().db.with([&](Db& db) {
      auto s = db.prepare("SELECT COUNT(*) FROM " + table);
      return query_row(s, [](Statement& r) { return r.get_int64(0); });
    });
  }
  // Two folders, three photos (one undated, two on the same date), keywords on photo 2.
  void fill_library() {
    // Rows come after the rows they refer to: folder 1 before its child 2, photos and keywords
    // before their links. Ids run against the expected order on purpose of the sort tests: photo 1
    // is b.jpg and photo 2 is a.jpg, keyword 1 is 'sea' and keyword 2 'Beach', so an answer sorted
    // by id would be told apart.
    sql(R"SQL(
      INSERT INTO folders (id, path, name, parent_id) VALUES (1, '/p/trip', 'trip', NULL);
      INSERT INTO folders (id, path, name, parent_id) VALUES (2, '/p/trip/day1', 'day1', 1);
      INSERT INTO photos (id, folder_id, path, filename, extension, imported_at, date_taken)
        VALUES (1, 2, '/p/trip/day1/b.jpg', 'b.jpg', 'jpg', 0, '2024:05:01 10:00:00'),
               (2, 2, '/p/trip/day1/a.jpg', 'a.jpg', 'jpg', 0, '2024:05:01 10:00:00'),
               (3, 1, '/p/trip/z.jpg', 'z.jpg', 'jpg', 0, NULL);
      INSERT INTO keywords (id, name) VALUES (1, 'sea'), (2, 'Beach');
      INSERT INTO photo_keywords (photo_id, keyword_id) VALUES (2, 1), (2, 2);
      INSERT INTO keyword_sets (id, name, position) VALUES (1, 'Travel', 0);
    )SQL");
  }
};

TEST_F(LibraryCommandsTest, GetCatalogOnAnEmptyCatalogHasBothKeys) {
  EXPECT_EQ(call("get_catalog"), R"({"ok":{"folders":[],"photos":[]}})");
}

TEST_F(LibraryCommandsTest, GetCatalogOrdersFoldersByPathAndPhotosByDateThenName) {
  fill_library();
  auto snapshot = value_of("get_catalog");
  ASSERT_EQ(snapshot["folders"].size(), 2u);
  // Compared as text, so the order of the keys and the explicit null of a top folder count too.
  EXPECT_EQ(snapshot["folders"][0].dump(), R"({"id":1,"path":"/p/trip","name":"trip","parentId":null})");
  EXPECT_EQ(snapshot["folders"][1]["parentId"], 1);
  std::vector<int64_t> order;
  for (const auto& p : snapshot["photos"]) order.push_back(p["id"].get<int64_t>());
  // Photo 3 has no date and comes first. Photos 1 and 2 share a date, so the filename decides:
  // a.jpg (2) before b.jpg (1).
  EXPECT_EQ(order, (std::vector<int64_t>{3, 2, 1}));
  EXPECT_EQ(snapshot["photos"][1]["keywords"], nlohmann::ordered_json::array({"Beach", "sea"}));
  EXPECT_EQ(snapshot["photos"][0]["keywords"], nlohmann::ordered_json::array());
}

TEST_F(LibraryCommandsTest, AGetCatalogStreamedWhileWrittenIsTheSameTextAsTheWholeAnswer) {
  fill_library();
  // Enough photos for several pieces of the snapshot, with keywords on some of them.
  sql(R"SQL(
    WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < 9000)
    INSERT INTO photos (id, folder_id, path, filename, extension, imported_at, date_taken, make)
      SELECT i, 1 + i % 2, '/p/trip/IMG_' || i || '.jpg', 'IMG_' || i || '.jpg', 'jpg', 0,
             '2023:01:01 00:00:' || (i % 60), 'Canon'
      FROM n;
    INSERT INTO photo_keywords (photo_id, keyword_id) SELECT id, 1 FROM photos WHERE id % 7 = 0;
  )SQL");
  std::string whole = call("get_catalog");

  // A promise can only be moved, so it is held by a shared_ptr that the callback can copy.
  auto streamed = std::make_shared<std::promise<std::shared_ptr<AnswerStream>>>();
  auto arrived = streamed->get_future();
  // With a stream callback given, an answer through the plain reply counts as a failure.
  bridge_.handle(PageCall{"main", "get_catalog", "{}",
                          [](std::string envelope) { ADD_FAILURE() << "answered whole: " << envelope.size(); },
                          [streamed](std::shared_ptr<AnswerStream> s) { streamed->set_value(std::move(s)); }});
  // Ready means that the stream was handed over, not that its text is complete. The limit keeps a
  // lost answer from blocking `get` forever.
  ASSERT_EQ(arrived.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  std::shared_ptr<AnswerStream> stream = arrived.get();
  std::string text;
  size_t pieces = 0;
  while (std::optional<std::string> piece = stream->next()) {
    text += *piece;
    ++pieces;
  }
  // Guards the test data: a snapshot that fitted in one piece would prove nothing about how pieces
  // are joined.
  EXPECT_GT(whole.size(), 2 * kSnapshotPieceBytes);
  EXPECT_GT(pieces, 2u);
  EXPECT_EQ(text, whole);
  // The recursive query counts from 10 to 9000, which is 8991 photos, and `fill_library` gave 3
  // more.
  EXPECT_EQ(value_of("get_catalog")["photos"].size(), 8994u);
}

TEST_F(LibraryCommandsTest, ClearLibraryEmptiesPhotosFoldersKeywordsAndThumbnails) {
  fill_library();
  // A keyword set item and a setting, both of which clearing must leave in place.
  sql("INSERT INTO keyword_set_items (set_id, keyword, position) VALUES (1, 'sunset', 0);"
      "INSERT INTO app_settings (key, value) VALUES ('write_mode', 'direct');");
  testing::write_file(catalog().thumbnails_dir / "1-0123456789abcdef.jpg", "jpeg");
  // `delete_thumbnail_files` passes over directories, so a subfolder must not make the command
  // fail.
  fs::create_directories(catalog().thumbnails_dir / "nested");
  EXPECT_EQ(value_of("clear_library"), nullptr);
  for (const char* table : {"photos", "folders", "keywords", "photo_keywords"}) {
    EXPECT_EQ(count(table), 0) << table;
  }
  EXPECT_EQ(count("keyword_set_items"), 1);
  EXPECT_EQ(count("app_settings WHERE key = 'write_mode'"), 1);
  EXPECT_FALSE(fs::exists(catalog().thumbnails_dir / "1-0123456789abcdef.jpg"));
}

TEST_F(LibraryCommandsTest, ClearLibraryWithoutAThumbnailFolderStillAnswersNull) {
  fill_library();
  fs::remove_all(catalog().thumbnails_dir);
  EXPECT_EQ(value_of("clear_library"), nullptr);
  EXPECT_EQ(count("photos"), 0);
}

// A failing delete must not leave photos without their keyword links (the next save would erase
// the keywords in the files): the four deletes are one unit.
TEST_F(LibraryCommandsTest, ClearLibraryThatFailsHalfWayChangesNothing) {
  fill_library();
  testing::write_file(catalog().thumbnails_dir / "1-0123456789abcdef.jpg", "jpeg");
  // The deletes run in the order photo_keywords, photos, folders, keywords. The trigger stops the
  // third, when the first two have already emptied their tables, so the counts below hold only if
  // the transaction is rolled back.
  sql("CREATE TRIGGER keep_folders BEFORE DELETE ON folders BEGIN "
      "SELECT RAISE(ABORT, 'folders are kept'); END;");
  EXPECT_EQ(error_of("clear_library"), "folders are kept");
  EXPECT_EQ(count("photos"), 3);
  EXPECT_EQ(count("photo_keywords"), 2);
  EXPECT_EQ(count("keywords"), 2);
  // Files are deleted only after the transaction has succeeded, so the thumbnail is still there.
  EXPECT_TRUE(fs::exists(catalog().thumbnails_dir / "1-0123456789abcdef.jpg"));
  // The connection is usable afterwards.
  EXPECT_EQ(value_of("get_catalog")["photos"].size(), 3u);
}

TEST_F(LibraryCommandsTest, AddKeywordSetItemTrimsAndFindsExistingItemsInAnyCase) {
  fill_library();
  EXPECT_EQ(value_of("add_keyword_set_item", R"({"setId":1,"keyword":"  sunset \t"})").dump(),
            R"({"id":1,"keyword":"sunset","position":0})");
  EXPECT_EQ(value_of("add_keyword_set_item", R"({"setId":1,"keyword":"dawn"})").dump(),
            R"({"id":2,"keyword":"dawn","position":1})");
  // The found item keeps its id and position, while the answer repeats the keyword in the letter
  // case of the call.
  EXPECT_EQ(value_of("add_keyword_set_item", R"({"setId":1,"keyword":"SUNSET"})").dump(),
            R"({"id":1,"keyword":"SUNSET","position":0})");
  EXPECT_EQ(count("keyword_set_items"), 2);
  EXPECT_EQ(error_of("add_keyword_set_item", R"({"setId":1,"keyword":"   "})"), "Keyword can't be empty");
  EXPECT_EQ(error_of("add_keyword_set_item", R"({"setId":42,"keyword":"x"})"),
            "What this refers to is no longer in the catalog: it was removed meanwhile");
}

TEST_F(LibraryCommandsTest, ReorderKeywordSetItemsNumbersTheGivenOrder) {
  fill_library();
  sql("INSERT INTO keyword_sets (id, name, position) VALUES (2, 'Other', 1);"
      "INSERT INTO keyword_set_items (id, set_id, keyword, position) VALUES "
      "(10, 1, 'a', 0), (11, 1, 'b', 1), (12, 1, 'c', 2), (13, 1, 'd', 3), (20, 2, 'x', 7);");
  EXPECT_EQ(value_of("reorder_keyword_set_items", R"({"setId":1,"itemIds":[12,10,11,20]})"), nullptr);
  auto positions = catalog().db.with([](Db& db) {
    auto s = db.prepare("SELECT id, position FROM keyword_set_items ORDER BY id");
    return query_all(s, [](Statement& r) { return std::pair(r.get_int64(0), r.get_int64(1)); });
  });
  // 12, 10 and 11 get 0, 1 and 2. Item 13 was not listed and keeps 3; item 20 was listed but
  // belongs to set 2, so it keeps 7.
  EXPECT_EQ(positions, (std::vector<std::pair<int64_t, int64_t>>{
                           {10, 1}, {11, 2}, {12, 0}, {13, 3}, {20, 7}}));
}

TEST_F(LibraryCommandsTest, KeywordCommandsForPhotosKeepExistingLetterCaseAndCount) {
  fill_library();
  EXPECT_EQ(value_of("add_keywords_to_photos", R"({"photoIds":[2,3],"keywords":["beach","sun"]})").dump(),
            R"({"updated":2,"failed":0})");
  auto photo = value_of("set_photo_keywords", R"({"photoId":3,"keywords":[" b ","A","a"]})");
  // " b " is trimmed, "A" and "a" are one keyword in its first spelling, and the result is sorted.
  EXPECT_EQ(photo["keywords"], nlohmann::ordered_json::array({"A", "b"}));
  EXPECT_EQ(photo["dirty"], true);
  auto snapshot = value_of("get_catalog");
  // Photo 2 already had "Beach", so "beach" added nothing to it and only "sun" is new.
  EXPECT_EQ(snapshot["photos"][1]["keywords"], nlohmann::ordered_json::array({"Beach", "sea", "sun"}));
  EXPECT_EQ(value_of("set_keywords_for_photos", R"({"photoIds":[2,3],"keywords":[]})").dump(),
            R"({"updated":2,"failed":0})");
  EXPECT_EQ(count("photo_keywords"), 0);
}

}  // namespace
}  // namespace phorvex
