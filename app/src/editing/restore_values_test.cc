// The Undo of every kind of edit, through the commands as the page calls them: the values the
// photo showed come back as they were, even those no edit could type, the pending record with
// them, and a photo clean before the edit is clean after it: the next save writes nothing.
#include "app/src/editing/restore_values.h"

#include <gtest/gtest.h>

#include "app/src/catalog/pending_edits.h"
#include "app/src/catalog/photo_keyword_links.h"
#include "app/src/editing/editing_test_support.h"
#include "tests/bridge_test_support.h"
#include "tests/exiftool_testing.h"
#include "tests/metadata_dump.h"

namespace phorvex {
namespace {

using nlohmann::ordered_json;

class RestoreValuesTest : public testing::BridgeTest {
 protected:
  void SetUp() override {
    testing::use_bundled_exiftool();
    photo_ = testing::copy_fixture("Canon.jpg", dir_.path());
    testing::exec_sql(catalog(), "INSERT INTO folders (id, path, name) VALUES (1, '/p', 'p')");
    id_ = testing::add_test_photo(catalog(), photo_);
    value_of("set_write_mode", R"({"mode":"direct"})");
  }

  // The photo as the page holds it.
  ordered_json photo() {
    const ordered_json catalog_answer = value_of("get_catalog");
    for (const auto& p : catalog_answer["photos"]) {
      if (p["id"] == id_) return p;
    }
    return nullptr;
  }

  // What the page remembers before an edit: the photo's shown values of `fields` and, when
  // asked, its keyword list.
  static ordered_json remembered(const ordered_json& shown, const std::vector<std::string>& fields,
                                 bool keywords) {
    ordered_json entry = {{"photoId", shown["id"]}, {"fields", ordered_json::array()},
                          {"keywords", keywords ? shown["keywords"] : ordered_json(nullptr)}};
    for (const std::string& field : fields) {
      entry["fields"].push_back({{"field", field}, {"value", shown[field]}});
    }
    return ordered_json{{"photos", ordered_json::array({entry})}};
  }

  PendingEdits pending() {
    return catalog().db.with([&](Db& db) { return pending_edits(db, id_); });
  }

  testing::TempDir dir_;
  std::filesystem::path photo_;
  int64_t id_ = 0;
};

struct UndoCase {
  const char* name;
  const char* file_values;  // SET clause: what the photo's file holds, as read
  std::vector<std::string> fields;
  bool keywords;
  const char* command;
  const char* args;  // the edit, on photo 1
};

const UndoCase kUndoCases[] = {
    {"empty aperture, batch edit", "aperture = NULL", {"aperture"}, false, "batch_edit_field",
     R"({"photoIds":[1],"field":"aperture","value":"f/2.8"})"},
    {"empty focal length, field dropped", "focal_length = NULL", {"focalLength"}, false,
     "apply_fields", R"({"photoIds":[1],"fields":[{"field":"focalLength","value":"50"}]})"},
    {"empty shutter, panel", "shutter_speed = NULL", {"shutterSpeed"}, false, "edit_photo_field",
     R"({"photoId":1,"field":"shutterSpeed","value":"1/250"})"},
    {"empty ISO, exposure group", "iso = NULL, aperture = 4, shutter_speed = 0.01",
     {"aperture", "shutterSpeed", "iso"}, false, "apply_fields",
     R"({"photoIds":[1],"fields":[{"field":"aperture","value":"8"},)"
     R"({"field":"shutterSpeed","value":"0.002"},{"field":"iso","value":"100"}]})"},
    {"rating -1, batch edit", "rating = -1", {"rating"}, false, "batch_edit_field",
     R"({"photoIds":[1],"field":"rating","value":"3"})"},
    {"colour label outside the five", "color_label = 'Orange'", {"colorLabel"}, false,
     "apply_fields", R"({"photoIds":[1],"fields":[{"field":"colorLabel","value":"Red"}]})"},
    {"date with sub-seconds, batch edit", "date_taken = '2024:05:01 10:00:00.50'", {"dateTaken"},
     false, "batch_edit_field",
     R"({"photoIds":[1],"field":"dateTaken","value":"2024:06:01 12:00:00"})"},
    {"date with a zone, panel", "date_taken = '2024:05:01 10:00:00+02:00'", {"dateTaken"}, false,
     "edit_photo_field", R"({"photoId":1,"field":"dateTaken","value":"2024:05:01 10:00:00"})"},
    {"date, time shift", "date_taken = '2024:05:01 10:00:00'", {"dateTaken"}, false,
     "shift_timestamps", R"({"photoIds":[1],"deltaSeconds":-86400})"},
    {"position, geotag", "gps_lat = 1.25, gps_lon = -2.5", {"gpsLat", "gpsLon"}, false,
     "apply_fields",
     R"({"photoIds":[1],"fields":[{"field":"gpsLat","value":"48.85"},{"field":"gpsLon","value":"2.35"}]})"},
    {"text with blanks, default copyright", "copyright = ' (c) File '", {"copyright"}, false,
     "batch_edit_field", R"({"photoIds":[1],"field":"copyright","value":"(c) Me"})"},
    {"keywords, keyword set", "title = NULL", {}, true, "add_keywords_to_photos",
     R"({"photoIds":[1],"keywords":["Travel"]})"},
    {"keywords, reference copy", "title = NULL", {}, true, "set_keywords_for_photos",
     R"({"photoIds":[1],"keywords":["Other"]})"},
};

TEST_F(RestoreValuesTest, UndoOfEveryEditLeavesTheCleanPhotoCleanAndTheNextSaveWritesNothing) {
  const std::vector<std::string> file_before = testing::metadata_dump(photo_);
  for (const UndoCase& c : kUndoCases) {
    SCOPED_TRACE(c.name);
    // Keywords as the file gave them: kept letter case, blanks, and two that differ only beyond
    // ASCII (which no keyword edit would let through).
    catalog().db.with([&](Db& db) {
      db.execute_batch(std::string("UPDATE photos SET ") + c.file_values + ", dirty = 0");
      db.execute_batch("DELETE FROM photo_pending_edits");
      write_photo_keywords(db, id_, {" tokyo", "Éclair", "éclair"});
    });
    const ordered_json before = photo();
    const ordered_json memo = remembered(before, c.fields, c.keywords);

    const ordered_json counts = value_of(c.command, c.args);
    if (counts.is_object() && counts.contains("updated")) {
      EXPECT_EQ(counts["updated"], 1);
    }
    ASSERT_EQ(photo()["dirty"], true);

    EXPECT_EQ(value_of("restore_photo_values", memo.dump()).dump(), R"({"updated":1,"failed":0})");
    EXPECT_EQ(photo(), before);
    EXPECT_TRUE(pending().empty());
    EXPECT_EQ(value_of("save_all_dirty").dump(), R"({"updated":0,"failures":[],"warnings":[]})");
  }
  EXPECT_EQ(testing::metadata_dump(photo_), file_before);
}

// A photo that had edits of its own before the bulk edit keeps them: the same fields pending,
// with the file's values, so that the next save writes what it would have written.
TEST_F(RestoreValuesTest, UndoPutsBackAPendingRecordAsItWas) {
  value_of("edit_photo_field", R"({"photoId":1,"field":"title","value":"Mine"})");
  value_of("set_photo_keywords", R"({"photoId":1,"keywords":["Kept"]})");
  const ordered_json before = photo();
  const PendingEdits pending_before = pending();
  value_of("apply_fields", R"({"photoIds":[1],"fields":[{"field":"title","value":"Theirs"}]})");
  value_of("set_keywords_for_photos", R"({"photoIds":[1],"keywords":[]})");
  value_of("restore_photo_values", remembered(before, {"title"}, true).dump());
  EXPECT_EQ(photo(), before);
  EXPECT_EQ(pending().fields, pending_before.fields);
  EXPECT_TRUE(pending().keywords);
  // Back to the file's values: nothing pending at all.
  ordered_json file_values = before;
  file_values["title"] = nullptr;
  file_values["keywords"] = ordered_json::array();
  value_of("restore_photo_values", remembered(file_values, {"title"}, true).dump());
  EXPECT_TRUE(pending().empty());
  EXPECT_EQ(photo()["dirty"], false);
}

TEST_F(RestoreValuesTest, AValueOfTheWrongKindOrAnUnknownFieldChangesNothing) {
  const ordered_json before = photo();
  EXPECT_EQ(error_of("restore_photo_values",
                     R"({"photos":[{"photoId":1,"fields":[{"field":"title","value":"T"}],"keywords":null},)"
                     R"({"photoId":1,"fields":[{"field":"aperture","value":"2.8"}],"keywords":null}]})"),
            "Can't restore aperture: expected a number or null");
  EXPECT_EQ(error_of("restore_photo_values",
                     R"({"photos":[{"photoId":1,"fields":[{"field":"title","value":5}],"keywords":null}]})"),
            "Can't restore title: expected a text or null");
  EXPECT_EQ(error_of("restore_photo_values",
                     R"({"photos":[{"photoId":1,"fields":[{"field":"Title","value":null}],"keywords":null}]})"),
            "Unknown editable field: Title");
  EXPECT_EQ(photo(), before);
  // A photo that is gone can't be put back: it counts as failed, and the others are put back.
  EXPECT_EQ(value_of("restore_photo_values",
                     R"({"photos":[{"photoId":9,"fields":[{"field":"rating","value":2}],"keywords":["a"]},)"
                     R"({"photoId":1,"fields":[{"field":"rating","value":4}]}]})")
                .dump(),
            R"({"updated":1,"failed":1})");
  EXPECT_EQ(photo()["rating"], 4);
  EXPECT_EQ(testing::error_message([&] {
              catalog().db.with([](Db& db) { restore_photo(db, RememberedPhoto{9, {}, std::nullopt}); });
            }),
            "Photo not found");
}

}  // namespace
}  // namespace phorvex
