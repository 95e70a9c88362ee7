// The editing commands as the page calls them: arguments decoded by key, answers and messages
// passed through unchanged.
#include <gtest/gtest.h>

#include "app/src/editing/editing_test_support.h"
#include "tests/bridge_test_support.h"
#include "tests/exiftool_testing.h"

namespace phorvex {
namespace {

// Works on one photo row that points at a real image copied into a temporary folder, so saving,
// discarding and exporting have a file to act on. The JSON arguments name that photo as id 1.
class EditingCommandsTest : public testing::BridgeTest {
 protected:
  void SetUp() override {
    testing::use_bundled_exiftool();
    photo_ = testing::copy_fixture("Canon.jpg", dir_.path());
    // add_test_photo files its row under folder 1, so the folder has to be there first.
    testing::exec_sql(catalog(), "INSERT INTO folders (id, path, name) VALUES (1, '/p', 'p')");
    id_ = testing::add_test_photo(catalog(), photo_);
  }
  testing::TempDir dir_;
  std::filesystem::path photo_;
  int64_t id_ = 0;
};

TEST_F(EditingCommandsTest, EditSaveAndWriteModeRoundTrip) {
  auto photo = value_of("edit_photo_field", R"({"photoId":1,"field":"aperture","value":"f/2.8"})");
  EXPECT_EQ(photo["aperture"], 2.8);
  EXPECT_EQ(photo["dirty"], true);
  EXPECT_EQ(error_of("edit_photo_field", R"({"photoId":1,"field":"iso","value":"0"})"),
            "ISO must be positive");
  EXPECT_EQ(value_of("get_write_mode"), "sidecar");
  // Mode names are compared with their case. An unknown one is answered with null, not an error,
  // and leaves the mode as it was.
  EXPECT_TRUE(value_of("set_write_mode", R"({"mode":"Direct"})").is_null());
  EXPECT_EQ(value_of("get_write_mode"), "sidecar");
  value_of("set_write_mode", R"({"mode":"direct"})");
  EXPECT_EQ(value_of("get_write_mode"), "direct");
  // The aperture edit left the photo dirty; the refused ISO edit does not stand in the way of
  // saving it.
  EXPECT_EQ(value_of("save_all_dirty").dump(), R"({"updated":1,"failures":[],"warnings":[]})");
  // An id without a row becomes one entry in the failures, with a made-up filename, and does not
  // fail the command.
  EXPECT_EQ(value_of("save_photos", R"({"photoIds":[5]})").dump(),
            R"({"updated":0,"failures":[{"photoId":5,"filename":"photo #5","error":"Photo not found"}],"warnings":[]})");
}

TEST_F(EditingCommandsTest, DiscardAnswersThePhotoOrCounts) {
  value_of("edit_photo_field", R"({"photoId":1,"field":"title","value":"Pending"})");
  EXPECT_EQ(value_of("discard_all_dirty").dump(), R"({"updated":1,"failed":0})");
  // The photo is already clean here, and discarding still answers it. Its row was inserted without
  // a make, so "Canon" can only have been read from the file.
  auto photo = value_of("discard_photo", R"({"photoId":1})");
  EXPECT_EQ(photo["make"], "Canon");
  EXPECT_EQ(photo["dirty"], false);
  EXPECT_EQ(error_of("discard_photo", R"({"photoId":9})"), "Photo not found");
}

TEST_F(EditingCommandsTest, BulkEditsAnswerCounts) {
  testing::add_test_photo(catalog(), "/p/unlisted.jpg");  // the lists stay within the catalog
  EXPECT_EQ(value_of("batch_edit_field", R"({"photoIds":[1],"field":"rating","value":"4"})").dump(),
            R"({"updated":1,"failed":0})");
  // The catalog holds photos 1 and 2, so 3 is missing: it counts as failed while photo 1 is still
  // edited.
  EXPECT_EQ(value_of("apply_fields",
                     R"({"photoIds":[1,3],"fields":[{"field":"title","value":"T"}]})").dump(),
            R"({"updated":1,"failed":1})");
  // An unknown field, by contrast, refuses the whole command.
  EXPECT_EQ(error_of("apply_fields", R"({"photoIds":[1],"fields":[{"field":"nope","value":""}]})"),
            "Unknown editable field: nope");
  // The row was inserted without a date, and the photo is counted as failed.
  EXPECT_EQ(value_of("shift_timestamps", R"({"photoIds":[1],"deltaSeconds":60})").dump(),
            R"({"updated":0,"failed":1})");
}

TEST_F(EditingCommandsTest, ExportAndTextFile) {
  testing::TempDir out;
  // In nlohmann's notation a list of pairs that start with a string becomes an object and {1} an
  // array.
  nlohmann::json args = {{"photoIds", {1}},
                         {"destDir", out.path().string()},
                         {"strip",
                          {{"gps", false}, {"serialNumbers", false}, {"makerNotes", false},
                           {"keywordsAndCredit", false}, {"everything", false}}}};
  EXPECT_EQ(value_of("export_photos", args.dump()).dump(),
            R"([{"photoId":1,"ok":true,"exportedFilename":"Canon.jpg","error":null}])");
  // A missing folder fails the whole export at once, with no list of results per photo.
  args["destDir"] = (out / "missing").string();
  EXPECT_EQ(error_of("export_photos", args.dump()), "Destination folder doesn't exist");
  nlohmann::json text = {{"path", (out / "list.csv").string()}, {"content", "a,b\n"}};
  EXPECT_TRUE(value_of("write_text_file", text.dump()).is_null());
  EXPECT_EQ(testing::read_file(out / "list.csv"), "a,b\n");
}

}  // namespace
}  // namespace phorvex
