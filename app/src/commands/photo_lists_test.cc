// Commands over lists of photos as the page calls them: a photo trashed after the page listed it
// fails alone with "Photo not found" while the others go through, an id listed twice counts once,
// and no database text reaches the page.
#include <gmock/gmock.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/platform/process_runner.h"
#include "app/src/catalog/photo.h"
#include "app/src/editing/editing_test_support.h"
#include "tests/bridge_test_support.h"
#include "tests/exiftool_testing.h"

namespace phorvex {
namespace {

namespace fs = std::filesystem;

// One track point in 2021; with a gap of 10^11 s every dated photo lands on it.
const char* const kTrack =
    "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\"><trk><trkseg>"
    "<trkpt lat=\"47.5\" lon=\"8.5\"><time>2021-06-01T10:00:00Z</time></trkpt>"
    "</trkseg></trk></gpx>";

class PhotoListsTest : public testing::BridgeTest {
 protected:
  void SetUp() override {
    testing::use_bundled_exiftool();
    fs::create_directories(shoot_);
    // extra.jpg is never listed: the page's list may name a photo trashed meanwhile and still be
    // no longer than the catalog.
    for (const char* name : {"a.jpg", "b.jpg", "gone.jpg", "extra.jpg"}) {
      fs::copy_file(testing::copy_fixture("Canon.jpg", dir_.path()), shoot_ / name);
    }
    testing::write_file(dir_ / "track.gpx", kTrack);
    nlohmann::json import = {{"path", shoot_.string()}};
    ASSERT_EQ(value_of("import_folder", import.dump())["imported"], 4);
    a_ = id_of("a.jpg");
    b_ = id_of("b.jpg");
    gone_ = id_of("gone.jpg");
  }

  Photo load_photo_in(int64_t id) {
    return catalog().db.with([&](Db& db) { return load_photo(db, id); });
  }

  int64_t id_of(const std::string& name) {
    return std::stoll(testing::sql_value(
        catalog(), "SELECT id FROM photos WHERE filename = '" + name + "'"));
  }

  // The page's list: a, the photo trashed meanwhile, b, and a again.
  std::string listed() const {
    return "[" + std::to_string(a_) + "," + std::to_string(gone_) + "," + std::to_string(b_) +
           "," + std::to_string(a_) + "]";
  }

  // `text` with @A, @B and @GONE replaced by the ids, @IDS by the page's list and @DIR by the
  // folder.
  std::string with_ids(std::string text) const {
    auto put = [&](const std::string& key, const std::string& value) {
      for (size_t at = text.find(key); at != std::string::npos;
           at = text.find(key, at + value.size())) {
        text.replace(at, key.size(), value);
      }
    };
    put("@IDS", listed());
    put("@GONE", std::to_string(gone_));
    put("@DIR", dir_.path().string());
    put("@A", std::to_string(a_));
    put("@B", std::to_string(b_));
    return text;
  }

  testing::TempDir dir_;
  fs::path shoot_ = dir_ / "shoot";
  int64_t a_ = 0, b_ = 0, gone_ = 0;
};

struct ListCase {
  const char* command;
  const char* args;    // @IDS: the page's list
  const char* answer;  // the whole answer, or the error text when `fails`
  bool fails = false;
};

// In order: the edits leave a and b pending, so that the save writes them.
const ListCase kListCases[] = {
    {"preview_geotag_from_gpx",
     R"({"photoIds":@IDS,"gpxPath":"@DIR/track.gpx","timeOffsetSeconds":0,"maxGapSeconds":100000000000})",
     R"([{"photoId":@A,"filename":"a.jpg","lat":47.5,"lon":8.5},{"photoId":@B,"filename":"b.jpg","lat":47.5,"lon":8.5}])"},
    {"apply_geotag_from_gpx",
     R"({"photoIds":@IDS,"gpxPath":"@DIR/track.gpx","timeOffsetSeconds":0,"maxGapSeconds":100000000000})",
     R"({"updated":2,"failed":1})"},
    {"batch_edit_field", R"({"photoIds":@IDS,"field":"rating","value":"4"})", R"({"updated":2,"failed":1})"},
    {"apply_fields", R"({"photoIds":@IDS,"fields":[{"field":"title","value":"Lake"}]})",
     R"({"updated":2,"failed":1})"},
    {"apply_fields", R"({"photoIds":@IDS,"fields":[]})", R"({"updated":2,"failed":1})"},
    {"shift_timestamps", R"({"photoIds":@IDS,"deltaSeconds":60})", R"({"updated":2,"failed":1})"},
    {"add_keywords_to_photos", R"({"photoIds":@IDS,"keywords":["lake"]})", R"({"updated":2,"failed":1})"},
    {"set_keywords_for_photos", R"({"photoIds":@IDS,"keywords":["lake","hills"]})",
     R"({"updated":2,"failed":1})"},
    {"save_photos", R"({"photoIds":@IDS})",
     R"({"updated":2,"failures":[{"photoId":@GONE,"filename":"photo #@GONE","error":"Photo not found"}],"warnings":[]})"},
    {"export_photos",
     R"({"photoIds":@IDS,"destDir":"@DIR/out","strip":{"gps":true,"serialNumbers":false,"makerNotes":false,"keywordsAndCredit":false,"everything":false}})",
     R"([{"photoId":@A,"ok":true,"exportedFilename":"a.jpg","error":null},)"
     R"({"photoId":@GONE,"ok":false,"exportedFilename":null,"error":"Photo not found"},)"
     R"({"photoId":@B,"ok":true,"exportedFilename":"b.jpg","error":null}])"},
    {"get_thumbnail", R"({"photoId":@GONE})", "Photo not found", true},
    {"get_preview", R"({"photoId":@GONE})", "Photo not found", true},
    {"edit_photo_field", R"({"photoId":@GONE,"field":"title","value":"x"})", "Photo not found", true},
    {"set_photo_keywords", R"({"photoId":@GONE,"keywords":["x"]})", "Photo not found", true},
    {"discard_photo", R"({"photoId":@GONE})", "Photo not found", true},
    {"get_maker_notes", R"({"photoId":@GONE})", "Photo not found", true},
    {"reverse_geocode_photo", R"({"photoId":@GONE})", "Photo not found", true},
    // Any other row gone meanwhile is said in words, never the database's.
    {"rescan_folder", R"({"folderId":999})",
     "It is no longer in the catalog: it was removed meanwhile", true},
};

TEST_F(PhotoListsTest, AMissingPhotoFailsAloneAndARepeatedOneCountsOnce) {
  fs::create_directories(dir_ / "out");
  const nlohmann::json trash = {{"photoIds", {gone_}}};
  ASSERT_EQ(value_of("trash_photos", trash.dump())["trashedIds"].size(), 1u);
  for (const ListCase& c : kListCases) {
    SCOPED_TRACE(c.command + std::string(" ") + c.args);
    const std::string envelope = call(c.command, with_ids(c.args));
    const std::string expected =
        c.fails ? err_envelope(c.answer) : "{\"ok\":" + with_ids(c.answer) + "}";
    EXPECT_EQ(envelope, expected);
  }
  // What the list asked for reached a and b once each.
  for (int64_t id : {a_, b_}) {
    const std::string row = testing::sql_value(
        catalog(), "SELECT rating || ',' || title || ',' || gps_lat || ',' || date_taken || ',' || dirty "
                   "FROM photos WHERE id = " + std::to_string(id));
    EXPECT_EQ(row, "4,Lake,47.5,2003:12:04 06:47:52,0") << id;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "out"), fs::directory_iterator()), 2);
}

// A geotag of 980 photos, one of which went to the Trash a moment before, places the other 979.
TEST_F(PhotoListsTest, AGeotagOfManyPhotosPlacesAllButTheTrashedOne) {
  std::vector<int64_t> ids;
  testing::exec_sql(catalog(), "DELETE FROM photos; BEGIN");
  for (int i = 0; i < 980; ++i) {
    ids.push_back(testing::add_test_photo(catalog(), shoot_ / ("p" + std::to_string(i) + ".jpg")));
  }
  // A photo the list doesn't name, so that the list stays within the catalog.
  testing::add_test_photo(catalog(), shoot_ / "unlisted.jpg");
  testing::exec_sql(catalog(), "COMMIT");
  testing::exec_sql(catalog(), "UPDATE photos SET date_taken = '2021:06:01 10:00:00'");
  testing::exec_sql(catalog(), "DELETE FROM photos WHERE id = " + std::to_string(ids[490]));
  nlohmann::json args = {{"photoIds", ids},
                         {"gpxPath", (dir_ / "track.gpx").string()},
                         {"timeOffsetSeconds", 0},
                         {"maxGapSeconds", 60}};
  EXPECT_EQ(value_of("apply_geotag_from_gpx", args.dump()).dump(), R"({"updated":979,"failed":1})");
  EXPECT_EQ(testing::sql_value(catalog(), "SELECT COUNT(*) FROM photos WHERE gps_lat = 47.5 AND dirty = 1"),
            "979");
}

// One photo listed 20,000 times is saved once: one write, one answer.
TEST_F(PhotoListsTest, APhotoListedManyTimesIsSavedOnce) {
  value_of("edit_photo_field", with_ids(R"({"photoId":@A,"field":"rating","value":"2"})"));
  nlohmann::json args = {{"photoIds", std::vector<int64_t>(20000, a_)}};
  testing::ExifToolArgLog log;
  EXPECT_EQ(value_of("save_photos", args.dump()).dump(), R"({"updated":1,"failures":[],"warnings":[]})");
  int writes = 0;
  for (const auto& run : log.calls()) {
    if (std::find(run.begin(), run.end(), "-XMP-xmp:Rating=2") != run.end()) ++writes;
  }
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(testing::sql_value(catalog(), "SELECT dirty FROM photos WHERE id = " + std::to_string(a_)), "0");
}

// A list naming more photos than the catalog holds (a million ids, as a broken page might send) is
// refused at once with the same sentence by every command taking photos, and nothing changes.
TEST_F(PhotoListsTest, AListLongerThanTheCatalogIsRefusedAndChangesNothing) {
  fs::create_directories(dir_ / "out");
  testing::exec_sql(catalog(), "INSERT INTO keyword_sets (id, name, position) VALUES (1, 'S', 0);"
                               "INSERT INTO keyword_set_items (id, set_id, keyword, position) "
                               "VALUES (1, 1, 'lake', 0)");
  std::string ids = "[";
  for (int i = 1; i <= 1000000; ++i) ids += std::to_string(i) + (i < 1000000 ? "," : "]");
  const std::string photos_error =
      "The list names 1000000 photos, but the catalog holds 4: it can't be from this library.";
  const std::string items_error =
      "The list names 1000000 items, but the keyword set holds 1: it can't be from this library.";
  const ListCase cases[] = {
      {"save_photos", R"({"photoIds":@IDS})", ""},
      {"export_photos",
       R"({"photoIds":@IDS,"destDir":"@DIR/out","strip":{"gps":false,"serialNumbers":false,"makerNotes":false,"keywordsAndCredit":false,"everything":true}})",
       ""},
      {"batch_edit_field", R"({"photoIds":@IDS,"field":"rating","value":"4"})", ""},
      {"apply_fields", R"({"photoIds":@IDS,"fields":[{"field":"title","value":"Lake"}]})", ""},
      {"apply_fields", R"({"photoIds":@IDS,"fields":[]})", ""},
      {"shift_timestamps", R"({"photoIds":@IDS,"deltaSeconds":60})", ""},
      {"add_keywords_to_photos", R"({"photoIds":@IDS,"keywords":["lake"]})", ""},
      {"set_keywords_for_photos", R"({"photoIds":@IDS,"keywords":["lake"]})", ""},
      {"preview_geotag_from_gpx",
       R"({"photoIds":@IDS,"gpxPath":"@DIR/track.gpx","timeOffsetSeconds":0,"maxGapSeconds":100000000000})", ""},
      {"apply_geotag_from_gpx",
       R"({"photoIds":@IDS,"gpxPath":"@DIR/track.gpx","timeOffsetSeconds":0,"maxGapSeconds":100000000000})", ""},
      {"suggest_gpx_offset", R"({"photoIds":@IDS,"gpxPath":"@DIR/track.gpx"})", ""},
      {"trash_photos", R"({"photoIds":@IDS})", ""},
      {"reorder_keyword_set_items", R"({"setId":1,"itemIds":@IDS})", "items"},
  };
  const std::string rows_before = testing::sql_value(
      catalog(), "SELECT group_concat(id || ':' || path || ':' || dirty || ':' || ifnull(title, ''), ';') FROM photos");
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.command + std::string(" ") + c.args);
    std::string args = with_ids(c.args);
    args.replace(args.find(listed()), listed().size(), ids);
    EXPECT_EQ(error_of(c.command, args), std::string(c.answer) == "items" ? items_error : photos_error);
  }
  EXPECT_EQ(testing::sql_value(catalog(), "SELECT group_concat(id || ':' || path || ':' || dirty || ':' || "
                                          "ifnull(title, ''), ';') FROM photos"),
            rows_before);
  EXPECT_EQ(testing::sql_value(catalog(), "SELECT COUNT(*) FROM photo_keywords"), "0");
  EXPECT_TRUE(fs::is_empty(dir_ / "out"));
  EXPECT_TRUE(fs::exists(shoot_ / "a.jpg"));
}

// Records naming a photo again are folded: the photo is done once and counted once, with what
// the records would leave done one after another.
TEST_F(PhotoListsTest, RecordsNamingAPhotoAgainAreFoldedByPhoto) {
  nlohmann::json records = nlohmann::json::array();
  for (int i = 0; i < 2000; ++i) {
    records.push_back({{"photoId", i % 2 ? b_ : a_},
                       {"fields", {{{"field", "title"}, {"value", "T" + std::to_string(i)}}}},
                       {"keywords", nullptr}});
  }
  records.push_back({{"photoId", a_}, {"fields", nlohmann::json::array()}, {"keywords", nlohmann::json::array({"lake"})}});
  records.push_back({{"photoId", 999999}, {"fields", nlohmann::json::array()}, {"keywords", nullptr}});
  EXPECT_EQ(value_of("restore_photo_values", nlohmann::json{{"photos", records}}.dump()).dump(),
            R"({"updated":2,"failed":1})");
  EXPECT_EQ(load_photo_in(a_).title, "T1998");
  EXPECT_EQ(load_photo_in(b_).title, "T1999");
  EXPECT_EQ(load_photo_in(a_).keywords, std::vector<std::string>{"lake"});

  const nlohmann::json renames = {{"renames",
                                   {{{"photoId", a_}, {"newFilename", "first.jpg"}},
                                    {{"photoId", b_}, {"newFilename", "b2.jpg"}},
                                    {{"photoId", a_}, {"newFilename", "a2.jpg"}}}}};
  EXPECT_EQ(value_of("rename_photos", renames.dump()).dump(),
            with_ids(R"([{"photoId":@A,"ok":true,"error":null},{"photoId":@B,"ok":true,"error":null}])"));
  EXPECT_TRUE(fs::exists(shoot_ / "a2.jpg"));
  EXPECT_TRUE(fs::exists(shoot_ / "b2.jpg"));
  EXPECT_FALSE(fs::exists(shoot_ / "first.jpg"));
  EXPECT_FALSE(fs::exists(shoot_ / "a.jpg"));
}

// A sheet draws each photo once, in its first place: a long list cycling over a few photos is a
// short sheet, not a refusal.
TEST_F(PhotoListsTest, ASheetListingPhotosAgainDrawsEachOnce) {
  nlohmann::json photos = nlohmann::json::array();
  for (int i = 0; i < 3000; ++i) {
    photos.push_back({{"id", i % 2 ? b_ : a_}, {"captionLines", {"entry " + std::to_string(i)}}, {"columns", nlohmann::json::array()}});
  }
  const nlohmann::json args = {{"photos", photos}, {"columnHeaders", nlohmann::json::array()},
                               {"format", "classic"}, {"pageOrientation", "portrait"},
                               {"theme", "light"}, {"destPath", (dir_ / "sheet.pdf").string()}};
  EXPECT_EQ(value_of("generate_contact_sheet", args.dump()), 1);
  const std::string text = run_process("pdftotext", {(dir_ / "sheet.pdf").string(), "-"}).stdout_bytes;
  EXPECT_THAT(text, ::testing::HasSubstr("entry 0"));
  EXPECT_THAT(text, ::testing::HasSubstr("entry 1"));
  EXPECT_THAT(text, ::testing::Not(::testing::HasSubstr("entry 2")));
}

// Record lists far longer than the catalog, and keyword lists longer than a photo takes, are
// refused at once with a sentence, and nothing changes.
TEST_F(PhotoListsTest, RecordAndKeywordListsTooLongAreRefused) {
  // Past twice the catalog's 4 photos and a thousand removed since.
  const std::string photos_error =
      "The list names 2000 photos, but the catalog holds 4: it can't be from this library.";
  const std::string keywords_error = "The list gives 1001 keywords, but a photo takes at most 1000.";
  auto records = [](auto&& record) {
    nlohmann::json list = nlohmann::json::array();
    for (int64_t i = 1; i <= 2000; ++i) list.push_back(record(i));
    return list;
  };
  nlohmann::json keywords = nlohmann::json::array();
  for (int i = 0; i <= 1000; ++i) keywords.push_back("k" + std::to_string(i));
  const nlohmann::json sheet = {{"columnHeaders", nlohmann::json::array()}, {"format", "classic"},
                                {"pageOrientation", "portrait"}, {"theme", "light"},
                                {"destPath", (dir_ / "sheet.pdf").string()}};
  struct Case {
    const char* command;
    nlohmann::json args;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"rename_photos",
       {{"renames", records([](int64_t i) { return nlohmann::json{{"photoId", i}, {"newFilename", "n.jpg"}}; })}},
       photos_error},
      {"restore_photo_values",
       {{"photos", records([](int64_t i) {
          return nlohmann::json{{"photoId", i}, {"fields", nlohmann::json::array()}, {"keywords", nullptr}};
        })}},
       photos_error},
      {"generate_contact_sheet",
       [&] {
         nlohmann::json args = sheet;
         args["photos"] = records([](int64_t i) {
           return nlohmann::json{{"id", i}, {"captionLines", nlohmann::json::array({"a"})}, {"columns", nlohmann::json::array()}};
         });
         return args;
       }(),
       photos_error},
      // Past the photos a list may name, the rest is still counted, each photo once.
      {"rename_photos",
       {{"renames", [&] {
          nlohmann::json list = records([](int64_t i) { return nlohmann::json{{"photoId", i}, {"newFilename", "n.jpg"}}; });
          for (int64_t i = 1; i <= 2000; ++i) list.push_back({{"photoId", i}, {"newFilename", "m.jpg"}});
          return list;
        }()}},
       photos_error},
      {"set_photo_keywords", {{"photoId", a_}, {"keywords", keywords}}, keywords_error},
      {"add_keywords_to_photos", {{"photoIds", nlohmann::json::array({a_, b_})}, {"keywords", keywords}}, keywords_error},
      {"set_keywords_for_photos", {{"photoIds", nlohmann::json::array({a_, b_})}, {"keywords", keywords}}, keywords_error},
      {"restore_photo_values",
       {{"photos", {{{"photoId", a_}, {"fields", nlohmann::json::array()}, {"keywords", keywords}}}}},
       keywords_error},
  };
  const std::string rows_before = testing::sql_value(
      catalog(), "SELECT group_concat(id || ':' || path || ':' || dirty || ':' || ifnull(title, ''), ';') FROM photos");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(error_of(c.command, c.args.dump()), c.error);
  }
  EXPECT_EQ(testing::sql_value(catalog(), "SELECT group_concat(id || ':' || path || ':' || dirty || ':' || "
                                          "ifnull(title, ''), ';') FROM photos"),
            rows_before);
  EXPECT_EQ(testing::sql_value(catalog(), "SELECT COUNT(*) FROM photo_keywords"), "0");
  EXPECT_FALSE(fs::exists(dir_ / "sheet.pdf"));
  // As many keywords as a photo takes are taken.
  keywords.erase(keywords.end() - 1);
  EXPECT_EQ(value_of("add_keywords_to_photos", nlohmann::json{{"photoIds", nlohmann::json::array({a_})}, {"keywords", keywords}}.dump()).dump(),
            R"({"updated":1,"failed":0})");
  EXPECT_EQ(load_photo_in(a_).keywords.size(), 1000u);
}

}  // namespace
}  // namespace phorvex
