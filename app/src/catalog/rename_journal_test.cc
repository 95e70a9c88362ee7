#include "app/src/catalog/rename_journal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "app/src/catalog/pending_edits.h"
#include "app/src/editing/field_edit.h"
#include "app/src/import/rescan.h"
#include "tests/catalog_fixture.h"
#include "tests/test_support.h"

namespace phorvex {
namespace {

namespace fs = std::filesystem;
using Names = std::set<std::string>;

class RenameJournalTest : public ::testing::Test {
 protected:
  RenameJournalTest() : db_(testing::memory_catalog()) {
    folder_ = testing::add_folder(db_, dir_.path().string());
    id_ = testing::add_photo(db_, folder_, path("A.jpg"));
    apply_field_edit(db_, id_, "title", "Pending title");
  }

  std::string path(const std::string& name) { return (dir_ / name).string(); }
  Names files() {
    Names names;
    for (const auto& e : fs::directory_iterator(dir_.path())) names.insert(e.path().filename().string());
    return names;
  }
  std::string row(int64_t id) {
    Statement s = db_.prepare("SELECT path || '|' || filename || '|' || COALESCE(title, '') FROM photos WHERE id = ?1");
    s.bind(1, id);
    return s.step() ? s.get_text(0) : "<no row>";
  }
  int64_t journal_size() {
    Statement s = db_.prepare("SELECT COUNT(*) FROM photo_renames");
    s.step();
    return s.get_int64(0);
  }
  enum class Makes { kNothing, kSidecar, kBackup };
  RenameJournalEntry entry(SidecarStep step, Makes makes = Makes::kNothing) {
    RenameJournalEntry e{id_, path("A.jpg"), path("B.jpg"), step, path("A.xmp"), path("B.xmp")};
    e.makes_sidecar = makes == Makes::kSidecar;
    e.makes_backup = makes == Makes::kBackup;
    return e;
  }

  testing::TempDir dir_;
  Db db_;
  int64_t folder_ = 0;
  int64_t id_ = 0;
};

// Wherever a rename that never reached its row was cut short, its photo ends under its old name
// with its own sidecar, and nothing the rename made at the new name stays; the row keeps its
// path, id and pending edits.
TEST_F(RenameJournalTest, AnEntryPutsThePhotoBackUnderItsOldName) {
  using M = Makes;
  using S = SidecarStep;
  struct Case {
    const char* what;
    SidecarStep step;
    Makes makes;
    Names on_disk;
    Names after;
  } cases[] = {
      {"moved, row not yet updated", S::kMove, M::kNothing, {"B.jpg", "B.xmp"}, {"A.jpg", "A.xmp"}},
      {"moved, sidecar left behind", S::kMove, M::kNothing, {"B.jpg", "A.xmp"}, {"A.jpg", "A.xmp"}},
      {"only the sidecar moved", S::kMove, M::kNothing, {"A.jpg", "B.xmp"}, {"A.jpg", "A.xmp"}},
      {"nothing moved", S::kMove, M::kNothing, {"A.jpg", "A.xmp"}, {"A.jpg", "A.xmp"}},
      {"copy made, photo not moved", S::kCopy, M::kNothing, {"A.jpg", "A.rw2", "A.xmp", "B.xmp"},
       {"A.jpg", "A.rw2", "A.xmp"}},
      {"copy made, photo moved", S::kCopy, M::kNothing, {"B.jpg", "A.rw2", "A.xmp", "B.xmp"},
       {"A.jpg", "A.rw2", "A.xmp"}},
      {"no sidecar, moved", S::kNone, M::kNothing, {"B.jpg"}, {"A.jpg"}},
      {"moved, sidecar being created", S::kNone, M::kSidecar, {"B.jpg", "B.xmp"}, {"A.jpg"}},
      {"moved, record being written into the created sidecar", S::kNone, M::kSidecar,
       {"B.jpg", "B.xmp", "B.xmp_exiftool_tmp"}, {"A.jpg"}},
      {"moved, record being written into the moved sidecar", S::kMove, M::kNothing,
       {"B.jpg", "B.xmp", "B.xmp_exiftool_tmp"}, {"A.jpg", "A.xmp"}},
      {"moved, record being written into the photo", S::kNone, M::kBackup, {"B.jpg", "B.jpg_exiftool_tmp"},
       {"A.jpg"}},
      {"moved, record written into the photo", S::kNone, M::kBackup, {"B.jpg", "B.jpg_original"},
       {"A.jpg", "A.jpg_original"}},
      {"moved, record written, an older backup beside the old name", S::kNone, M::kBackup,
       {"B.jpg", "B.jpg_original", "A.jpg_original"}, {"A.jpg", "A.jpg_original"}},
      {"a backup of the new name from before the rename", S::kNone, M::kNothing, {"B.jpg", "B.jpg_original"},
       {"A.jpg", "B.jpg_original"}},
      {"the new name is another file's", S::kNone, M::kSidecar, {"A.jpg", "B.jpg", "B.xmp", "B.xmp_exiftool_tmp"},
       {"A.jpg", "B.jpg", "B.xmp", "B.xmp_exiftool_tmp"}},
      {"the photo is under neither name", S::kNone, M::kNothing, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : fs::directory_iterator(dir_.path())) fs::remove(e.path());
    for (const std::string& name : c.on_disk) testing::write_file(dir_ / name, name);
    journal_rename(db_, entry(c.step, c.makes));

    EXPECT_EQ(settle_unfinished_renames(db_), 1u);
    EXPECT_EQ(row(id_), path("A.jpg") + "|A.jpg|Pending title");
    EXPECT_TRUE(pending_edits(db_, id_).has_field("title"));
    EXPECT_EQ(files(), c.after);
    EXPECT_EQ(journal_size(), 0);
    if (c.on_disk.contains("B.jpg")) {
      // The photo under the old name is the one that was there, or the one that moved.
      EXPECT_EQ(testing::read_file(dir_ / "A.jpg"), c.on_disk.contains("A.jpg") ? "A.jpg" : "B.jpg");
    }
  }
}

// A direct write killed between ExifTool's two renames leaves the photo only as its backup, with
// the new file half written beside it: the backup is the photo as it was, and goes back.
TEST_F(RenameJournalTest, APhotoLeftOnlyAsItsBackupComesBack) {
  testing::write_file(dir_ / "B.jpg_original", "the photo");
  testing::write_file(dir_ / "B.jpg_exiftool_tmp", "half written");
  journal_rename(db_, entry(SidecarStep::kNone, Makes::kBackup));

  EXPECT_EQ(settle_unfinished_renames(db_), 1u);
  EXPECT_EQ(files(), Names{"A.jpg"});
  EXPECT_EQ(testing::read_file(dir_ / "A.jpg"), "the photo");
  EXPECT_EQ(row(id_), path("A.jpg") + "|A.jpg|Pending title");
}

// A catalog from before the journal named what a rename makes gets the columns; its entries make
// nothing.
TEST_F(RenameJournalTest, AnOlderJournalGetsItsNewColumns) {
  db_.execute_batch(
      "DROP TABLE photo_renames;"
      "CREATE TABLE photo_renames (photo_id INTEGER PRIMARY KEY, old_path TEXT NOT NULL, new_path TEXT NOT NULL,"
      " sidecar_step INTEGER NOT NULL DEFAULT 0, old_sidecar TEXT NOT NULL DEFAULT '',"
      " new_sidecar TEXT NOT NULL DEFAULT '');");
  db_.prepare("INSERT INTO photo_renames (photo_id, old_path, new_path) VALUES (?1, ?2, ?3)")
      .bind(1, id_)
      .bind(2, path("A.jpg"))
      .bind(3, path("B.jpg"))
      .run();
  run_rename_journal_migration(db_);
  run_rename_journal_migration(db_);
  testing::write_file(dir_ / "B.jpg", "photo");
  testing::write_file(dir_ / "B.xmp", "another photo's");

  EXPECT_EQ(settle_unfinished_renames(db_), 1u);
  EXPECT_EQ(files(), (Names{"A.jpg", "B.xmp"}));
}

TEST_F(RenameJournalTest, AnEntryThatCannotBeSettledStaysAndKeepsItsPhotoFromPruning) {
  // An old name the system refuses to take back (longer than a name can be), and a row for the
  // new name already (from an older build): neither can the photo go back nor its row follow.
  const std::string old_path = path(std::string(300, 'a') + ".jpg");
  db_.prepare("UPDATE photos SET path = ?1 WHERE id = ?2").bind(1, old_path).bind(2, id_).run();
  testing::write_file(dir_ / "B.jpg", "photo");
  const int64_t other = testing::add_photo(db_, folder_, path("B.jpg"));
  RenameJournalEntry stuck = entry(SidecarStep::kNone);
  stuck.old_path = old_path;
  journal_rename(db_, stuck);

  EXPECT_EQ(settle_unfinished_renames(db_), 0u);
  EXPECT_EQ(journal_size(), 1);
  EXPECT_EQ(row(id_), old_path + "|A.jpg|Pending title");
  // The old path is gone from disk, yet the photo under rename stays; B.jpg's row is there with its file.
  EXPECT_EQ(prune_missing_photos(db_, {dir_.path().string()}, dir_ / "thumbnails"), std::vector<int64_t>{});
  EXPECT_NE(row(other), "<no row>");

  // Once the other row is gone the entry settles: the row follows the photo.
  db_.prepare("DELETE FROM photos WHERE id = ?1").bind(1, other).run();
  EXPECT_EQ(settle_unfinished_renames(db_), 1u);
  EXPECT_EQ(row(id_), path("B.jpg") + "|B.jpg|Pending title");
}

}  // namespace
}  // namespace phorvex
