/*
 * Checks the select list, the JSON form, loading by id and the refusal of wrongly typed values.
 * Apart from the select list and non-finite number tests, each builds its own in-memory catalog,
 * so ids and rows don't carry over.
 */
#include "app/src/catalog/photo.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "app/src/keywords/keywords.h"
#include "tests/catalog_fixture.h"

namespace phorvex {
namespace {

using testing::add_folder;
using testing::add_photo;
using testing::memory_catalog;

TEST(PhotoTest, ColumnListIsTheFixedText) {
  std::string text = PHOTO_COLUMNS;
  // The exact length catches an added or dropped character that the spot checks below would miss.
  EXPECT_EQ(text.size(), 300u);
  EXPECT_EQ(text.substr(0, 61), "id, folder_id, path, filename, extension, make, model, lens,\n");
  EXPECT_NE(text.find("iso,\n    focal_length"), std::string::npos);
  EXPECT_NE(text.find("orientation,\n    has_serial_numbers"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 9), "look_name");
}

TEST(PhotoTest, JsonHasAllKeysInOrderWithTheirTypes) {
  Db db = memory_catalog();
  int64_t folder = add_folder(db, "/p");
  int64_t id = add_photo(db, folder, "/p/a.jpg");
  // Values picked for their edge cases: dirty = 2 must become true, aperture = 8 must print as
  // 8.0, the empty place must not turn into null, and the quotes in lens must be escaped.
  db.prepare("UPDATE photos SET dirty = 2, aperture = 8, iso = 200, shutter_speed = 0.004, "
             "has_serial_numbers = 1, place = '', lens = 'RF 50mm \"F1.8\"' WHERE id = ?1")
      .bind(1, id).run();

  std::string text = photo_json_text(load_photo(db, id));
  EXPECT_EQ(text,
            "{\"id\":1,\"folderId\":1,\"path\":\"/p/a.jpg\",\"filename\":\"a.jpg\","
            "\"extension\":\"jpg\",\"make\":null,\"model\":null,\"lens\":\"RF 50mm \\\"F1.8\\\"\","
            "\"dateTaken\":null,\"gpsLat\":null,\"gpsLon\":null,\"aperture\":8.0,"
            "\"shutterSpeed\":0.004,\"iso\":200,\"focalLength\":null,\"width\":null,"
            "\"height\":null,\"orientation\":1,\"copyright\":null,\"artist\":null,"
            "\"keywords\":[],\"dirty\":true,\"fileSize\":null,\"place\":\"\","
            "\"hasSerialNumbers\":true,\"title\":null,\"caption\":null,\"rating\":null,"
            "\"colorLabel\":null,\"shutterCount\":null,\"lookName\":null}");
  EXPECT_EQ(nlohmann::ordered_json::parse(text).size(), 31u);
}

TEST(PhotoTest, NonFiniteDoubleIsNull) {
  Photo photo;
  // JSON has no way to write infinity, so the text would not parse if the value were printed as a
  // number.
  photo.gps_lat = std::numeric_limits<double>::infinity();
  auto json = nlohmann::json::parse(photo_json_text(photo));
  EXPECT_TRUE(json["gpsLat"].is_null());
}

TEST(PhotoTest, LoadPhotoCarriesKeywordsInNocaseOrder) {
  Db db = memory_catalog();
  int64_t id = add_photo(db, add_folder(db, "/p"), "/p/a.jpg");
  // Given out of order, so returning the names as they were inserted would fail.
  write_photo_keywords(db, id, {"b", "A", "c"});
  EXPECT_EQ(load_photo(db, id).keywords, (std::vector<std::string>{"A", "b", "c"}));
}

TEST(PhotoTest, LoadPhotoOfMissingIdFails) {
  Db db = memory_catalog();
  try {
    load_photo(db, 42);
    FAIL() << "expected an error";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Photo not found");
  }
}

TEST(PhotoTest, RowOfAnotherKindFailsNamingTheColumn) {
  struct Case {
    const char* update;
    const char* message;
  };
  const Case cases[] = {
      {"iso = 200.5", "Invalid column type Real at index: 13, name: iso"},
      {"gps_lat = 'north'", "Invalid column type Text at index: 9, name: gps_lat"},
      {"rating = X'01'", "Invalid column type Blob at index: 26, name: rating"},
  };
  for (const Case& c : cases) {
    // A fresh catalog for each case, because the lowest bad index is the one reported: an iso left
    // bad at 13 would hide the rating at 26.
    Db db = memory_catalog();
    int64_t id = add_photo(db, add_folder(db, "/p"), "/p/a.jpg");
    db.execute_batch(std::string("UPDATE photos SET ") + c.update);
    try {
      load_photo(db, id);
      ADD_FAILURE() << c.update;
    } catch (const SqliteError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(PhotoTest, NullOrientationIsRefused) {
  // orientation is NOT NULL in the table; a hand-made query can still produce NULL there.
  Db db = memory_catalog();
  // A row is needed, since a query without rows reads no cells and would not throw.
  add_photo(db, add_folder(db, "/p"), "/p/a.jpg");
  std::string columns = PHOTO_COLUMNS;
  auto pos = columns.find("orientation");
  // 11 is the length of the word replaced; the alias keeps the column's name and its position 22.
  columns.replace(pos, 11, "NULL AS orientation");
  auto query = db.prepare("SELECT " + columns + " FROM photos");
  EXPECT_THROW(read_photo_rows(query), SqliteError);
}

}  // namespace
}  // namespace phorvex
