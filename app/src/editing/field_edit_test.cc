/*
 * Exercises the editing of photo fields in a catalog: one field of one photo, one field of many,
 * several fields together, and time shifts. Tests run an edit on a small fresh catalog and then
 * read the rows back with SQL, so what was stored and the dirty flag are checked apart from what
 * the call answered. Two kinds of failure are told apart: a bad value throws Error and leaves the
 * rows as they were, while a photo that is missing or can't be changed is counted as failed in a
 * list edit. The SQL names photos by literal id, which relies on rows being numbered from 1 in the
 * order they are added.
 */
#include "app/src/editing/field_edit.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <set>

#include "app/src/catalog/pending_edits.h"
#include "app/src/core/error.h"
#include "app/src/editing/editing_test_support.h"
#include "app/src/catalog/write_mode.h"
#include "app/src/editing/exif_text_room.h"

namespace phorvex {
namespace {

using testing::add_test_photo;
using testing::exec_sql;
using testing::sql_value;

class FieldEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // These two become ids 1 and 2. The update below has no WHERE, so both start with the same
    // values, but photos a test adds later don't get them.
    a_ = add_test_photo(*state_, "/photos/a.jpg");
    b_ = add_test_photo(*state_, "/photos/b.jpg");
    exec_sql(*state_,
             "UPDATE photos SET place = 'Harbour', rating = 2, date_taken = '2024:12:31 23:30:00'");
  }
  std::string value(const std::string& sql) { return sql_value(*state_, sql); }
  // Every editable column, dirty and place of all rows, to prove nothing changed.
  std::string snapshot() {
    // quote() turns NULL into the text NULL; without it one empty column would make the whole
    // concatenated row NULL and hide changes in the others.
    return state_->db.with([](Db& db) {
      auto stmt = db.prepare(
          "SELECT quote(lens) || quote(focal_length) || quote(aperture) || quote(shutter_speed) ||"
          " quote(iso) || quote(copyright) || quote(artist) || quote(gps_lat) || quote(gps_lon) ||"
          " quote(date_taken) || quote(title) || quote(caption) || quote(rating) ||"
          " quote(color_label) || quote(place) || dirty FROM photos ORDER BY id");
      std::string out;
      while (stmt.step()) out += stmt.get_text(0) + "\n";
      return out;
    });
  }

  // GoogleTest builds a new fixture object for each test, so edits made in one test never reach
  // the next.
  std::unique_ptr<CatalogState> state_ = testing::make_test_catalog();
  int64_t a_ = 0, b_ = 0;
};

TEST_F(FieldEditTest, EditAnswersTheReloadedDirtyPhoto) {
  Photo photo = edit_photo_field_inner(*state_, a_, "focalLength", "50 mm");
  EXPECT_EQ(photo.focal_length, 50.0);
  EXPECT_TRUE(photo.dirty);
  EXPECT_EQ(photo.place, "Harbour");  // only coordinates clear the place
  // The column type is checked as well as the value: the text "50 mm" has to arrive as the number
  // 50.0, not as a string.
  EXPECT_EQ(value("SELECT typeof(focal_length) FROM photos WHERE id = 1"), "real");
  photo = edit_photo_field_inner(*state_, a_, "iso", "400");
  EXPECT_EQ(value("SELECT typeof(iso) FROM photos WHERE id = 1"), "integer");
}

// Every road that edits records what it changed, and its Undo (the former values sent back the
// way the page sends them) leaves the photo clean again.
TEST_F(FieldEditTest, EveryRoadMarksItsFieldsAndItsUndoLeavesThePhotoClean) {
  // Written by plain SQL, not by an edit, so these are the former values the undo steps below must
  // bring back.
  exec_sql(*state_, "UPDATE photos SET copyright = '(c) File ', gps_lat = 1.25, gps_lon = 2.5");
  // One way of editing: the edit, the edit that reverses it, and the field keys that must be
  // pending in between.
  struct Road {
    const char* name;
    std::function<void()> edit, undo;
    std::set<std::string> pending;
  };
  // The roads share photo a_ and run in order, so each needs the clean state the previous undo
  // left. The position road also clears the place, yet its expected set names the coordinates
  // alone.
  const Road roads[] = {
      {"panel", [&] { edit_photo_field_inner(*state_, a_, "title", "T"); },
       [&] { edit_photo_field_inner(*state_, a_, "title", ""); }, {"title"}},
      {"batch", [&] { batch_edit_field(*state_, {a_}, "copyright", "(c) Me"); },
       // The page sends back the text it was shown, trailing blank included.
       [&] { batch_edit_field(*state_, {a_}, "copyright", "(c) File "); }, {"copyright"}},
      {"apply fields",
       [&] { apply_fields(*state_, {a_}, {{"rating", "5"}, {"colorLabel", "Red"}}); },
       [&] { apply_fields(*state_, {a_}, {{"rating", "2"}, {"colorLabel", ""}}); },
       {"colorLabel", "rating"}},
      {"time shift", [&] { shift_timestamps(*state_, {a_}, 3600); },
       [&] { shift_timestamps(*state_, {a_}, -3600); }, {"dateTaken"}},
      {"position",
       [&] {
         // Calls the function that writes a pair of edits directly, within the catalog lock,
         // instead of going through a command that takes a list of photos.
         state_->db.with([&](Db& db) {
           const FieldValue edits[] = {{"gpsLat", "-33.5"}, {"gpsLon", "151.25"}};
           apply_field_edits_together(db, a_, edits);
         });
       },
       [&] { apply_fields(*state_, {a_}, {{"gpsLat", "1.25"}, {"gpsLon", "2.5"}}); },
       {"gpsLat", "gpsLon"}},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    road.edit();
    EXPECT_EQ(state_->db.with([&](Db& db) { return pending_edits(db, a_).fields; }), road.pending);
    EXPECT_EQ(value("SELECT dirty FROM photos WHERE id = 1"), "1");
    road.undo();
    // The dirty flag and the pending edits are checked side by side, before and after the undo,
    // because they must agree.
    EXPECT_TRUE(state_->db.with([&](Db& db) { return pending_edits(db, a_).empty(); }));
    EXPECT_EQ(value("SELECT dirty FROM photos WHERE id = 1"), "0");
  }
  // The blank at the end must survive the batch edit: a trimmed value would differ from the former
  // one.
  EXPECT_EQ(value("SELECT copyright FROM photos WHERE id = 1"), "(c) File ");
}

TEST_F(FieldEditTest, CoordinateEditsClearThePlace) {
  // Clearing a single coordinate is enough to drop the place, as the name no longer matches a
  // position; the second photo keeps its own.
  edit_photo_field_inner(*state_, a_, "gpsLat", "");
  EXPECT_EQ(value("SELECT quote(place) FROM photos WHERE id = 1"), "NULL");
  EXPECT_EQ(value("SELECT place FROM photos WHERE id = 2"), "Harbour");
}

TEST_F(FieldEditTest, EditOfAMissingPhotoFailsOnTheReload) {
  try {
    edit_photo_field_inner(*state_, 99, "title", "x");
    // FAIL records the failure and returns from the test. By default it throws nothing, so the
    // catch below can't swallow it.
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Photo not found");
  }
}

TEST_F(FieldEditTest, InvalidValuesChangeNothing) {
  const std::string before = snapshot();
  EXPECT_THROW(edit_photo_field_inner(*state_, a_, "rating", "7"), Error);
  try {
    batch_edit_field(*state_, {a_, b_}, "rating", "7");
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Rating must be between 0 and 5");
  }
  // The list is empty, so no photo could be changed; the value is still checked and "inf" refused
  // as a latitude.
  EXPECT_THROW(batch_edit_field(*state_, {}, "gpsLat", "inf"), Error);
  // Field keys are case-sensitive: "title" is one, "Title" isn't.
  EXPECT_THROW(batch_edit_field(*state_, {a_}, "Title", "x"), Error);
  try {
    // The bad value stands between two good ones, so this shows that all fields are checked before
    // the first is written: "New" must not reach the title.
    apply_fields(*state_, {a_, b_}, {{"title", "New"}, {"iso", "abc"}, {"lens", "L"}});
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "ISO must be a whole number, got \"abc\"");
  }
  EXPECT_EQ(snapshot(), before);
}

// In direct mode, a text the file's EXIF block can't hold is refused by every edit command, whole,
// before anything is written; text that fits, and edits that don't lengthen the text, still pass.
// The room is counted in the bytes EXIF stores (each text with its terminator). In sidecar mode,
// where XMP holds the text, the same edits pass.
TEST_F(FieldEditTest, TextTooLongForTheFileIsRefusedAndChangesNothing) {
  set_write_mode(*state_, "direct");
  // 60 * 1024 is 61440 bytes, and the terminator makes it the 61441 named in the message.
  const std::string sixty_kb(60 * 1024, 'a');
  // Half of the 32768 bytes of room, 16384 characters before any terminator.
  const std::string half(kExifTextRoomBytes / 2, 'b');
  const std::string message =
      " is too long for the photo's file: its EXIF text would take 61441 bytes, and one EXIF "
      "block (64 KB in all, camera data included) has room for 32768 bytes of text (sidecar mode "
      "has no such limit)";
  const std::string before = snapshot();
  struct Attempt {
    const char* name;
    std::function<void()> edit;
    std::string error;
  };
  const Attempt attempts[] = {
      {"panel", [&] { edit_photo_field_inner(*state_, a_, "artist", sixty_kb); }, "Artist" + message},
      {"batch", [&] { batch_edit_field(*state_, {a_, b_}, "copyright", sixty_kb); },
       "Copyright" + message},
      {"apply fields",
       [&] { apply_fields(*state_, {b_, a_}, {{"title", ""}, {"caption", sixty_kb}}); },
       "Caption" + message},
      {"together",
       [&] {
         apply_fields(*state_, {a_},
                      {{"copyright", half.substr(1)}, {"artist", half + "b"}, {"lens", "L"}});
       },
       "Artist is too long for the photo's file: its EXIF text would take 32772 bytes, and one "
       "EXIF block (64 KB in all, camera data included) has room for 32768 bytes of text (sidecar "
       "mode has no such limit)"},
  };
  for (const Attempt& attempt : attempts) {
    SCOPED_TRACE(attempt.name);
    try {
      attempt.edit();
      FAIL();
    } catch (const Error& e) {
      // The expected text is a std::string, so this compares characters and not pointers.
      EXPECT_EQ(e.what(), attempt.error);
    }
    EXPECT_EQ(snapshot(), before);
  }
  // Exactly the room fits, and a title (which EXIF doesn't hold) adds nothing; a file already
  // holding more may still shorten it or change other fields.
  apply_fields(*state_, {a_}, {{"artist", half.substr(1)}, {"copyright", half.substr(1)}, {"title", sixty_kb}});
  // Stored by SQL because an edit would be refused; it stands for a file that already holds more
  // text than the room.
  exec_sql(*state_, "UPDATE photos SET caption = '" + sixty_kb + "' WHERE id = 2");
  // 61439 characters and a terminator are still far over 32768, but the text gets shorter, so the
  // edit passes.
  edit_photo_field_inner(*state_, b_, "caption", sixty_kb.substr(1));
  edit_photo_field_inner(*state_, b_, "rating", "4");
  EXPECT_EQ(value("SELECT length(caption) || ' ' || rating FROM photos WHERE id = 2"), "61439 4");

  set_write_mode(*state_, "sidecar");
  edit_photo_field_inner(*state_, a_, "caption", sixty_kb);
  EXPECT_EQ(value("SELECT length(caption) FROM photos WHERE id = 1"), "61440");
}

TEST_F(FieldEditTest, BatchEditCountsEachPhotoOnceAndAMissingOneAsFailed) {
  add_test_photo(*state_, "/photos/unlisted.jpg");  // the list stays within the catalog
  // Four entries name three different ids: a_ counts once, and 99 has no row. The empty value
  // clears the rating to NULL.
  auto counts = batch_edit_field(*state_, {a_, b_, 99, a_}, "rating", "");
  EXPECT_EQ(counts.dump(), R"({"updated":2,"failed":1})");
  // The dirty condition leaves out the unlisted photo, which no edit touched.
  EXPECT_EQ(value("SELECT COUNT(*) FROM photos WHERE rating IS NULL AND dirty = 1"), "2");
}

TEST_F(FieldEditTest, ApplyFieldsWithoutFieldsCountsAndWritesNothing) {
  add_test_photo(*state_, "/photos/unlisted.jpg");  // the list stays within the catalog
  const std::string before = snapshot();
  // Even with nothing to write, the ids are looked up: 7 has no row and fails, and the repeated b_
  // counts once.
  EXPECT_EQ(apply_fields(*state_, {a_, b_, 7, b_}, {}).dump(), R"({"updated":2,"failed":1})");
  EXPECT_EQ(snapshot(), before);
}

TEST_F(FieldEditTest, ApplyFieldsWritesEveryFieldToEveryPhoto) {
  // The title stands between the two coordinates, so they must be found as a pair even when they
  // aren't neighbours in the list.
  auto counts = apply_fields(*state_, {a_, b_},
                             {{"gpsLat", "-33.5"}, {"title", "Dock"}, {"gpsLon", "-70.25"}});
  EXPECT_EQ(counts.dump(), R"({"updated":2,"failed":0})");
  EXPECT_EQ(value("SELECT gps_lat || ' ' || gps_lon || ' ' || title || ' ' || quote(place) || "
                  "dirty FROM photos WHERE id = 2"),
            "-33.5 -70.25 Dock NULL1");
}

// A failure writing one coordinate must not leave half a position behind.
TEST_F(FieldEditTest, APositionIsWrittenWholeOrNotAtAll) {
  exec_sql(*state_, "UPDATE photos SET gps_lat = 10, gps_lon = 20, dirty = 0");
  // The trigger refuses a new longitude for photo 2 alone, so its latitude would be left changed
  // if the two weren't undone together.
  exec_sql(*state_,
           "CREATE TRIGGER refuse_lon BEFORE UPDATE OF gps_lon ON photos WHEN NEW.id = 2 "
           "BEGIN SELECT RAISE(ABORT, 'longitude refused'); END");
  // Photo 2 counts as failed because its position was refused, yet its title is written: fields
  // outside the pair stand on their own.
  auto counts = apply_fields(*state_, {a_, b_}, {{"gpsLat", "-1"}, {"gpsLon", "-2"}, {"title", "T"}});
  EXPECT_EQ(counts.dump(), R"({"updated":1,"failed":1})");
  EXPECT_EQ(value("SELECT gps_lat || ',' || gps_lon FROM photos WHERE id = 1"), "-1.0,-2.0");
  EXPECT_EQ(value("SELECT gps_lat || ',' || gps_lon || ',' || title FROM photos WHERE id = 2"),
            "10.0,20.0,T");
  try {
    std::vector<FieldValue> pair = {{"gpsLat", "5"}, {"gpsLon", "6"}};
    // Called directly, the pair reports the database's own message by throwing, where the list
    // command turns it into a count.
    state_->db.with([&](Db& db) { apply_field_edits_together(db, b_, pair); });
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "longitude refused");
  }
  EXPECT_EQ(value("SELECT gps_lat || ',' || gps_lon FROM photos WHERE id = 2"), "10.0,20.0");
}

// The two added photos are ids 3 and 4. The first has no date, and the second gets one with dashes
// instead of the colons a shift can read.
TEST_F(FieldEditTest, ShiftTimestampsCountsUndatedAndUnreadableAsFailed) {
  int64_t undated = add_test_photo(*state_, "/photos/c.jpg");
  int64_t odd = add_test_photo(*state_, "/photos/d.jpg");
  exec_sql(*state_, "UPDATE photos SET date_taken = '2024-12-31' WHERE id = 4");
  auto counts = shift_timestamps(*state_, {a_, undated, odd, 99}, 3600);
  // One hour after 23:30 on 31 December crosses into the next year; the undated photo, the odd
  // date and the missing id 99 make the three failures.
  EXPECT_EQ(counts.dump(), R"({"updated":1,"failed":3})");
  EXPECT_EQ(value("SELECT date_taken || ' ' || dirty FROM photos WHERE id = 1"),
            "2025:01:01 00:30:00 1");
  EXPECT_EQ(value("SELECT date_taken || ' ' || dirty FROM photos WHERE id = 2"),
            "2024:12:31 23:30:00 0");
  EXPECT_EQ(shift_timestamps(*state_, {}, 5).dump(), R"({"updated":0,"failed":0})");
}

TEST_F(FieldEditTest, ShiftNearTheLimitsFailsAndKeepsTheCatalogUsable) {
  const std::string before = snapshot();
  // Adding either extreme to a date would overflow a 64-bit count of seconds, so the shift must
  // fail per photo instead of wrapping round.
  for (int64_t delta : {std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min()}) {
    EXPECT_EQ(shift_timestamps(*state_, {a_, b_}, delta).dump(), R"({"updated":0,"failed":2})");
  }
  EXPECT_EQ(snapshot(), before);
  // An ordinary shift of one day back must still work, which shows that the failures left the
  // database ready for writes.
  EXPECT_EQ(shift_timestamps(*state_, {b_}, -86400).dump(), R"({"updated":1,"failed":0})");
}

}  // namespace
}  // namespace phorvex
