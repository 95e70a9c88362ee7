// Long commands called while the application quits: each stops before its first item, changes
// nothing, and its answer says that it stopped and how far it came.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "app/platform/quit_request.h"
#include "app/src/editing/editing_test_support.h"
#include "tests/bridge_test_support.h"
#include "tests/exiftool_testing.h"

namespace phorvex {
namespace {

namespace fs = std::filesystem;

// One point at one instant. The geotag case allows a gap of 100000000000 seconds, about 3,170
// years, so the distance in time between this point and the photos' dates is not what keeps them
// unchanged.
const char* const kTrack =
    "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\"><trk><trkseg>"
    "<trkpt lat=\"47.5\" lon=\"8.5\"><time>2021-06-01T10:00:00Z</time></trkpt>"
    "</trkseg></trk></gpx>";

// Each test starts from a catalog holding two imported photos, with their ids and their folder's
// id kept as text for pasting into JSON.
class StoppedCommandsTest : public testing::BridgeTest {
 protected:
  // The files have to be on disk before the import, and the ids can be read only after it. A
  // failed ASSERT here keeps the test body from running, so no test works with empty ids. The
  // track lies beside the shoot folder, not in it, which keeps the imported folder at exactly two
  // files.
  void SetUp() override {
    testing::use_bundled_exiftool();
    fs::create_directories(shoot_);
    fs::create_directories(dir_ / "out");
    // Both names get the same bytes; the import below must still count two photos.
    for (const char* name : {"a.jpg", "b.jpg"}) {
      fs::copy_file(testing::copy_fixture("Canon.jpg", dir_.path()), shoot_ / name, fs::copy_options::overwrite_existing);
    }
    testing::write_file(dir_ / "track.gpx", kTrack);
    ASSERT_EQ(value_of("import_folder", nlohmann::json{{"path", shoot_.string()}}.dump())["imported"], 2);
    a_ = testing::sql_value(catalog(), "SELECT id FROM photos WHERE filename = 'a.jpg'");
    b_ = testing::sql_value(catalog(), "SELECT id FROM photos WHERE filename = 'b.jpg'");
    folder_ = testing::sql_value(catalog(), "SELECT id FROM folders");
  }
  // The request is not held by the fixture, so it would outlast the test, and the import in the
  // next SetUp would then stop at 0 of 2 files.
  void TearDown() override { clear_quit_request_for_test(); }

  // Fills the placeholders of a case: with ids 1 and 2, "[@A,@B]" becomes "[1,2]", numbers without
  // quotes. @DIR is replaced last, so a folder path that happens to contain another key is left as
  // it is.
  std::string with_ids(std::string text) const {
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"@A", a_}, {"@B", b_},
                                     {"@F", folder_}, {"@DIR", dir_.path().string()}}) {
      // The search goes on behind the inserted value, so a value containing its own key can't make
      // the loop endless.
      for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size())) {
        text.replace(at, key.size(), value);
      }
    }
    return text;
  }

  testing::TempDir dir_;
  // Built from dir_, so it must stay declared after it.
  fs::path shoot_ = dir_ / "shoot";
  std::string a_, b_, folder_;
};

// Both args and envelope go through with_ids before use. The envelope is compared as text, so the
// order of its keys and its spacing count too.
struct StopCase {
  const char* command;
  const char* args;
  const char* envelope;  // the whole answer
};

// The rows run one after another on the same catalog and the same files, so each relies on those
// before it having changed nothing: had the trash row moved a photo, the export could not answer
// "0 of 2". Where a command reports the stop differs: in a "stopped" field of "ok", in one failed
// record for each photo (rename_photos), or as "err" (export_photos).
const StopCase kStopCases[] = {
    {"import_folder", R"({"path":"@DIR/shoot"})",
     R"({"ok":{"imported":0,"skipped":0,"failed":0,"failures":[],)"
     R"("stopped":"Phorvex is quitting: the import stopped after 0 of 2 files"}})"},
    {"rescan_folder", R"({"folderId":@F})",
     R"({"ok":{"updated":0,"removed":0,"removedIds":[],"failed":0,"skippedRoots":[],"failures":[],)"
     R"("stopped":"Phorvex is quitting: the rescan stopped after 0 of 2 files"}})"},
    {"batch_edit_field", R"({"photoIds":[@A,@B],"field":"rating","value":"4"})",
     R"({"ok":{"updated":0,"failed":0,"stopped":"Phorvex is quitting: the edit stopped after 0 of 2 photos"}})"},
    {"apply_fields", R"({"photoIds":[@A,@B],"fields":[{"field":"title","value":"Lake"}]})",
     R"({"ok":{"updated":0,"failed":0,"stopped":"Phorvex is quitting: the edit stopped after 0 of 2 photos"}})"},
    {"shift_timestamps", R"({"photoIds":[@A,@B],"deltaSeconds":60})",
     R"({"ok":{"updated":0,"failed":0,"stopped":"Phorvex is quitting: the time shift stopped after 0 of 2 photos"}})"},
    {"add_keywords_to_photos", R"({"photoIds":[@A,@B],"keywords":["lake"]})",
     R"({"ok":{"updated":0,"failed":0,"stopped":"Phorvex is quitting: the keyword change stopped after 0 of 2 photos"}})"},
    {"apply_geotag_from_gpx",
     R"({"photoIds":[@A,@B],"gpxPath":"@DIR/track.gpx","timeOffsetSeconds":0,"maxGapSeconds":100000000000})",
     R"({"ok":{"updated":0,"failed":0,"stopped":"Phorvex is quitting: the geotag stopped after 0 of 2 photos"}})"},
    {"save_photos", R"({"photoIds":[@A,@B]})",
     R"({"ok":{"updated":0,"failures":[],"warnings":[],)"
     R"("stopped":"Phorvex is quitting: the save stopped after 0 of 2 photos"}})"},
    // Records naming a photo again count once.
    {"rename_photos", R"({"renames":[{"photoId":@A,"newFilename":"x.jpg"},{"photoId":@B,"newFilename":"y.jpg"},{"photoId":@A,"newFilename":"z.jpg"}]})",
     R"({"ok":[{"photoId":@A,"ok":false,"error":"Phorvex is quitting: the rename stopped after 0 of 2 photos"},)"
     R"({"photoId":@B,"ok":false,"error":"Phorvex is quitting: the rename stopped after 0 of 2 photos"}]})"},
    {"trash_photos", R"({"photoIds":[@A,@B]})",
     R"({"ok":{"trashedIds":[],"failures":[],"undoToken":null,)"
     R"("stopped":"Phorvex is quitting: the move to the Trash stopped after 0 of 2 photos"}})"},
    {"export_photos",
     R"({"photoIds":[@A,@B],"destDir":"@DIR/out","strip":{"gps":true,"serialNumbers":false,"makerNotes":false,"keywordsAndCredit":false,"everything":false}})",
     R"({"err":"Phorvex is quitting: the export stopped after 0 of 2 photos"})"},
};

TEST_F(StoppedCommandsTest, EachLongCommandStopsSaysSoAndChangesNothing) {
  // In SQL, joining NULL to a text gives NULL, and group_concat skips NULL, so without ifnull an
  // unrated or untitled photo would drop out of the snapshot. The columns match the commands:
  // filename for the rename, title for apply_fields, gps_lat for the geotag, date_taken for the
  // time shift.
  const std::string rows = "SELECT group_concat(filename || ':' || ifnull(rating, '-') || ':' || ifnull(title, '-') || "
                           "':' || ifnull(gps_lat, '-') || ':' || date_taken || ':' || dirty, ' ') FROM photos";
  const std::string before = testing::sql_value(catalog(), rows);
  // Lists each path below the temporary folder, so a renamed, trashed or exported file shows as a
  // difference. It compares names only, not contents.
  const auto files = [&] {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir_.path())) names.insert(entry.path().string());
    return names;
  };
  const std::set<std::string> files_before = files();
  // Comes after both snapshots and stays in force for the whole loop.
  request_quit();
  for (const StopCase& c : kStopCases) {
    SCOPED_TRACE(c.command);
    // The expected answer needs the ids filled in as well, since the rename answers with the photo
    // ids.
    EXPECT_EQ(call(c.command, with_ids(c.args)), with_ids(c.envelope));
  }
  EXPECT_EQ(testing::sql_value(catalog(), rows), before);
  // Keywords live in a table of their own, which the snapshot of photos doesn't cover.
  EXPECT_EQ(testing::sql_value(catalog(), "SELECT COUNT(*) FROM photo_keywords"), "0");
  EXPECT_EQ(files(), files_before);
}

TEST_F(StoppedCommandsTest, DiscardAndContactSheetStopBeforeTheirFirstPhoto) {
  // Discarding needs photos with unsaved edits, so this edit has to run before the request to
  // quit. It is what makes the discard count 2 photos.
  ASSERT_EQ(value_of("batch_edit_field", with_ids(R"({"photoIds":[@A,@B],"field":"rating","value":"4"})"))["updated"], 2);
  const std::string rows = "SELECT group_concat(filename || ':' || ifnull(rating, '-') || ':' || dirty, ' ') FROM photos";
  // Taken after the edit: the discard must leave the new ratings and the dirty marks in place.
  const std::string before = testing::sql_value(catalog(), rows);
  request_quit();
  EXPECT_EQ(call("discard_all_dirty", "{}"),
            R"({"ok":{"updated":0,"failed":0,"stopped":"Phorvex is quitting: the discard stopped after 0 of 2 photos"}})");
  const fs::path sheet = dir_ / "out" / "sheet.pdf";
  // Three entries for two photos: the repeat of the first is folded away before counting, so the
  // answer says "of 2", not "of 3".
  const nlohmann::json photo_args = {
      {"photos", {{{"id", std::stoll(a_)}, {"captionLines", {"a"}}, {"columns", nlohmann::json::array()}},
                  {{"id", std::stoll(b_)}, {"captionLines", {"b"}}, {"columns", nlohmann::json::array()}},
                  {{"id", std::stoll(a_)}, {"captionLines", {"a again"}}, {"columns", nlohmann::json::array()}}}},
      {"columnHeaders", nlohmann::json::array()}, {"format", "classic"}, {"pageOrientation", "portrait"},
      {"theme", "light"}, {"destPath", sheet.string()}};
  EXPECT_EQ(call("generate_contact_sheet", photo_args.dump()),
            R"({"err":"Phorvex is quitting: the contact sheet stopped after 0 of 2 photos"})");
  EXPECT_EQ(testing::sql_value(catalog(), rows), before);
  EXPECT_FALSE(fs::exists(sheet));
}

}  // namespace
}  // namespace phorvex
