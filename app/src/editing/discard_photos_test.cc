#include "app/src/editing/discard_photos.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "app/src/core/error.h"
#include "app/src/editing/editing_test_support.h"
#include "app/src/editing/field_edit.h"
#include "app/src/editing/save_photos.h"
#include "app/src/exiftool/exiftool_command.h"
#include "app/src/keywords/keywords.h"
#include "tests/exiftool_testing.h"

namespace phorvex {
namespace {

using testing::add_test_photo;
using testing::exec_sql;
using testing::sql_value;

class DiscardPhotosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::use_bundled_exiftool();
    photo_ = testing::copy_fixture("Canon.jpg", dir_.path());
    id_ = add_test_photo(*state_, photo_);
    // The file says: title "In file", keywords Sea and Dune.
    ProcessOutput out = exiftool_command_inner()
                            .arg("-overwrite_original").arg("-XMP-dc:Title=In file")
                            .arg("-XMP-dc:Subject=Sea").arg("-XMP-dc:Subject=Dune")
                            .arg(photo_.string()).output();
    ASSERT_TRUE(out.success()) << out.stderr_bytes;
    // Pending edits in the catalog.
    state_->db.with([&](Db& db) {
      apply_field_edit(db, id_, "title", "Pending");
      apply_field_edit(db, id_, "artist", "");
      set_photo_keywords_inner(db, id_, {"Pending keyword"});
    });
    exec_sql(*state_, "UPDATE photos SET place = 'Somewhere'");
  }
  nlohmann::json discard() { return nlohmann::json::parse(discard_photo(*state_, id_).text); }

  testing::TempDir dir_;
  std::filesystem::path photo_;
  std::unique_ptr<CatalogState> state_ = testing::make_test_catalog();
  int64_t id_ = 0;
};

TEST_F(DiscardPhotosTest, DirectModeReadsThePhoto) {
  set_write_mode(*state_, "direct");
  // A sidecar is ignored in direct mode.
  testing::write_file(dir_ / "Canon.xmp", "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>");
  nlohmann::json photo = discard();
  EXPECT_EQ(photo["title"], "In file");
  EXPECT_EQ(photo["keywords"], nlohmann::json({"Dune", "Sea"}));
  EXPECT_EQ(photo["make"], "Canon");
  EXPECT_EQ(photo["dirty"], false);
  EXPECT_TRUE(photo["place"].is_null());
  // The pending record is forgotten: the next save writes nothing.
  EXPECT_EQ(sql_value(*state_, "SELECT COUNT(*) FROM photo_pending_edits"), "0");
}

TEST_F(DiscardPhotosTest, SidecarModeReadsTheSidecarWhenThereIsOne) {
  EXPECT_EQ(discard()["title"], "In file");  // no sidecar yet: the photo itself
  const std::string side = (dir_ / "Canon.xmp").string();
  ASSERT_TRUE(exiftool_command_inner().arg("-o").arg(side).arg(photo_.string()).output().success());
  ASSERT_TRUE(exiftool_command_inner().arg("-overwrite_original").arg("-XMP-dc:Title=In sidecar")
                  .arg("-XMP-dc:Subject=Side").arg(side).output().success());
  state_->db.with([&](Db& db) { apply_field_edit(db, id_, "title", "Pending"); });
  nlohmann::json photo = discard();
  EXPECT_EQ(photo["title"], "In sidecar");
  EXPECT_EQ(photo["keywords"], nlohmann::json({"Side"}));
}

TEST_F(DiscardPhotosTest, SaveThenDiscardInSidecarModeKeepsTheSavedValues) {
  state_->db.with([&](Db& db) {
    apply_field_edit(db, id_, "gpsLat", "-33.5");
    apply_field_edit(db, id_, "gpsLon", "-70.25");
    ASSERT_EQ(save_photos_inner(db, {id_}, WriteMode::kSidecar).updated, 1u);
    apply_field_edit(db, id_, "title", "Unsaved");
  });
  nlohmann::json photo = discard();
  EXPECT_EQ(photo["title"], "Pending");
  EXPECT_EQ(photo["gpsLat"], -33.5);
  EXPECT_EQ(photo["gpsLon"], -70.25);
  // The save added the user's keyword to the ones the photo's file holds (the catalog never
  // listed them, so they were not removed).
  EXPECT_EQ(photo["keywords"], nlohmann::json({"Dune", "Pending keyword", "Sea"}));
}

TEST_F(DiscardPhotosTest, FailuresLeaveTheRowAsItWas) {
  auto row = [&] {
    return sql_value(*state_, "SELECT title || dirty || place || (SELECT group_concat(k.name) FROM "
                              "photo_keywords pk JOIN keywords k ON k.id = pk.keyword_id) "
                              "FROM photos WHERE id = 1");
  };
  const std::string before = row();
  try {
    discard_photo(*state_, 99);
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Photo not found");
  }
  // The keyword list can't be replaced: nothing of the revert stays.
  exec_sql(*state_, "CREATE TRIGGER refuse BEFORE INSERT ON photo_keywords "
                    "BEGIN SELECT RAISE(ABORT, 'keywords refused'); END");
  EXPECT_THROW(discard(), Error);
  EXPECT_EQ(row(), before);
  exec_sql(*state_, "DROP TRIGGER refuse");
  // The file is gone: the read fails and nothing changes.
  std::filesystem::remove(photo_);
  EXPECT_THROW(discard(), Error);
  EXPECT_EQ(row(), before);
}

// A photo whose file went, or became links that lead round in a circle, is refused with words
// that say so, in either write mode and with or without its sidecar, and keeps its edits.
TEST_F(DiscardPhotosTest, AFileThatWentIsNamedForWhatHappened) {
  namespace fs = std::filesystem;
  const std::string row_sql = "SELECT title || dirty || place FROM photos WHERE id = 1";
  const std::string before = sql_value(*state_, row_sql);
  const fs::path loop = dir_ / "loop.jpg";
  const fs::path sidecar = dir_ / "Canon.xmp";
  struct Case {
    const char* what;
    std::function<void()> make;
    const char* error;
  };
  const Case cases[] = {
      {"deleted", [] {}, "the file is gone"},
      {"deleted, its sidecar left", [&] { testing::write_file(sidecar, ""); }, "the file is gone"},
      {"a link to a file that went", [&] { fs::create_symlink(dir_ / "elsewhere.jpg", photo_); },
       "the file is gone"},
      {"a symbolic link loop",
       [&] {
         fs::create_symlink(loop, photo_);
         fs::create_symlink(photo_, loop);
       },
       "the file is a symbolic link loop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const fs::path& p : {photo_, loop, sidecar}) fs::remove(p);
    c.make();
    for (const char* mode : {"direct", "sidecar"}) {
      set_write_mode(*state_, mode);
      EXPECT_EQ(testing::error_message([&] { discard(); }), c.error) << mode;
      EXPECT_EQ(sql_value(*state_, row_sql), before) << mode;
    }
  }
}

TEST_F(DiscardPhotosTest, DiscardAllCountsEachDirtyPhoto) {
  add_test_photo(*state_, dir_ / "missing.jpg");
  exec_sql(*state_, "UPDATE photos SET dirty = 1");
  EXPECT_EQ(discard_all_dirty(*state_).dump(), R"({"updated":1,"failed":1})");
  EXPECT_EQ(sql_value(*state_, "SELECT dirty FROM photos WHERE id = 1"), "0");
  EXPECT_EQ(sql_value(*state_, "SELECT dirty FROM photos WHERE id = 2"), "1");
}

}  // namespace
}  // namespace phorvex
