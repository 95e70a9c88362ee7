// A save cut short after its intent was recorded: the next start or save finds what the files
// hold. Files holding the intent's values make the photo saved (nothing pending, its row
// restamped so the next save is not refused); files the write never reached leave the photo
// pending and saveable; an edit made while the files were written stays pending.
#include "app/src/editing/save_intent.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/platform/fake_shell.h"
#include "app/src/catalog/write_mode.h"
#include "app/src/editing/editing_test_support.h"
#include "app/src/editing/field_edit.h"
#include "app/src/editing/save_photos.h"
#include "app/src/exiftool/exiftool_command.h"
#include "app/src/exiftool/metadata_reader.h"
#include "app/src/import/import_folder.h"
#include "tests/catalog_fixture.h"
#include "tests/exiftool_testing.h"
#include "tests/test_support.h"

namespace phorvex {
namespace {

namespace fs = std::filesystem;

class SaveIntentTest : public ::testing::Test {
 protected:
  SaveIntentTest() : state_(dir_ / "thumbnails", testing::memory_catalog()) {
    testing::use_bundled_exiftool();
    fs::create_directories(dir_ / "thumbnails");
    fs::create_directories(dir_ / "photos");
    photo_ = testing::copy_fixture("Canon.jpg", dir_ / "photos");
    EXPECT_EQ(import_folder(shell_, state_, (dir_ / "photos").string())["failed"], 0);
    id_ = std::stoll(value("SELECT id FROM photos"));
    set_write_mode(state_, "direct");
  }

  std::string value(const std::string& sql) { return testing::sql_value(state_, sql); }

  // The intent a save of the pending title records, left behind as by a program that died.
  void leave_intent_for_title(const std::string& title) {
    edit_photo_field_inner(state_, id_, "title", title);
    state_.db.with([&](Db& db) {
      SaveIntent intent;
      intent.photo_id = id_;
      intent.mode = WriteMode::kDirect;
      intent.fields = {{"title", std::string(title)}};
      intent.stamps = photo_stamps_in_catalog(db, id_);
      record_save_intent(db, intent);
    });
    leave_save_intent(id_);
  }

  // What the killed save's ExifTool run did to the file.
  void write_title(const std::string& title) {
    ProcessOutput out = exiftool_command_inner().arg("-XMP-dc:Title=" + title).arg(photo_.string()).output();
    ASSERT_TRUE(out.success()) << out.stderr_bytes;
  }

  int64_t settle() {
    return static_cast<int64_t>(state_.db.with([](Db& db) { return settle_interrupted_saves(db); }));
  }

  testing::TempDir dir_;
  FakeShell shell_;
  CatalogState state_;
  fs::path photo_;
  int64_t id_ = 0;
};

TEST_F(SaveIntentTest, AWriteThatHappenedCountsAsSaved) {
  leave_intent_for_title("Written");
  write_title("Written");
  EXPECT_EQ(settle(), 1);
  EXPECT_EQ(value("SELECT title || ',' || dirty FROM photos"), "Written,0");
  EXPECT_EQ(value("SELECT COUNT(*) FROM photo_save_intents"), "0");
  // The row knows the file as written: the next save is not refused.
  edit_photo_field_inner(state_, id_, "rating", "3");
  EXPECT_EQ(save_photos(state_, {id_}).dump(), R"({"updated":1,"failures":[],"warnings":[]})");
  EXPECT_EQ(read_metadata(photo_.string(), true).data.rating, 3);
}

TEST_F(SaveIntentTest, AWriteThatNeverHappenedLeavesTheEditPending) {
  leave_intent_for_title("Not yet");
  EXPECT_EQ(settle(), 0);
  EXPECT_EQ(value("SELECT title || ',' || dirty FROM photos"), "Not yet,1");
  EXPECT_EQ(value("SELECT COUNT(*) FROM photo_save_intents"), "0");
  EXPECT_EQ(save_photos(state_, {id_}).dump(), R"({"updated":1,"failures":[],"warnings":[]})");
  EXPECT_EQ(read_metadata(photo_.string(), true).data.title, "Not yet");
}

// Another program wrote something else: not the program's write, so the photo stays pending
// and the change is refused until a rescan.
TEST_F(SaveIntentTest, AnotherProgramsWriteIsNotTakenForTheSave) {
  leave_intent_for_title("Mine");
  write_title("Theirs");
  EXPECT_EQ(settle(), 0);
  EXPECT_EQ(value("SELECT title || ',' || dirty FROM photos"), "Mine,1");
  const nlohmann::ordered_json answer = save_photos(state_, {id_});
  ASSERT_EQ(answer["failures"].size(), 1u) << answer.dump();
  EXPECT_EQ(read_metadata(photo_.string(), true).data.title, "Theirs");
}

// An edit of the same field made while the file was written stays pending over what was written.
TEST_F(SaveIntentTest, AnEditMadeDuringTheWriteStaysPending) {
  leave_intent_for_title("Written");
  write_title("Written");
  edit_photo_field_inner(state_, id_, "title", "Later");
  EXPECT_EQ(settle(), 1);
  EXPECT_EQ(value("SELECT title || ',' || dirty FROM photos"), "Later,1");
  EXPECT_EQ(save_photos(state_, {id_}).dump(), R"({"updated":1,"failures":[],"warnings":[]})");
  EXPECT_EQ(read_metadata(photo_.string(), true).data.title, "Later");
  EXPECT_EQ(value("SELECT dirty FROM photos"), "0");
}

// A killed write leaves ExifTool's temporary beside the file, empty or partly written, and
// ExifTool refuses to write the file while it is there. The next save (or start) removes it where
// an entry says the program was writing that file, in either mode, and never otherwise.
TEST_F(SaveIntentTest, AKilledWritesTemporaryGoesAndNoOtherDoes) {
  const fs::path sidecar = dir_ / "photos" / "Canon.xmp";
  for (const std::string mode : {"direct", "sidecar"}) {
    SCOPED_TRACE(mode);
    set_write_mode(state_, mode);
    const fs::path target = mode == "direct" ? photo_ : sidecar;
    const fs::path temporary = target.string() + "_exiftool_tmp";
    if (mode == "sidecar") {
      // A sidecar that is there is written in place, through ExifTool's temporary.
      edit_photo_field_inner(state_, id_, "title", "Seed");
      ASSERT_EQ(save_photos(state_, {id_})["failures"].size(), 0u);
      ASSERT_TRUE(fs::exists(sidecar));
    }
    leave_intent_for_title("Before " + mode);
    testing::write_file(temporary, mode == "direct" ? "" : "<x:xmpmeta");
    const nlohmann::ordered_json answer = save_photos(state_, {id_});
    EXPECT_EQ(answer["failures"].size(), 0u) << answer.dump();
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_EQ(read_metadata(photo_.string(), mode == "direct").data.title, "Before " + mode);

    // Without an entry the file is not the program's: it stays, and the save says why it fails.
    testing::write_file(temporary, "someone else's");
    edit_photo_field_inner(state_, id_, "title", "After " + mode);
    const nlohmann::ordered_json refused = save_photos(state_, {id_});
    ASSERT_EQ(refused["failures"].size(), 1u) << refused.dump();
    EXPECT_EQ(testing::read_file(temporary), "someone else's");
    fs::remove(temporary);
  }
}

}  // namespace
}  // namespace phorvex
