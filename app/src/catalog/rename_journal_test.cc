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
  RenameJournalEntry entry(SidecarStep step) {
    RenameJournalEntry e{id_, path("A.jpg"), path("B.jpg"), step, "", ""};
    if (step != SidecarStep::kNone) {
      e.old_sidecar = path("A.xmp");
      e.new_sidecar = path("B.xmp");
    }
    return e;
  }

  testing::TempDir dir_;
  Db db_;
  int64_t folder_ = 0;
  int64_t id_ = 0;
};

TEST_F(RenameJournalTest, AnEntryIsSettledByWhereThePhotoIs) {
  struct Case {
    const char* what;
    SidecarStep step;
    Names on_disk;
    const char* row_name;
    Names after;
  } cases[] = {
      {"moved, row not yet updated", SidecarStep::kMove, {"B.jpg", "B.xmp"}, "B.jpg", {"B.jpg", "B.xmp"}},
      {"moved, sidecar left behind", SidecarStep::kMove, {"B.jpg", "A.xmp"}, "B.jpg", {"B.jpg", "B.xmp"}},
      {"only the sidecar moved", SidecarStep::kMove, {"A.jpg", "B.xmp"}, "A.jpg", {"A.jpg", "A.xmp"}},
      {"nothing moved", SidecarStep::kMove, {"A.jpg", "A.xmp"}, "A.jpg", {"A.jpg", "A.xmp"}},
      {"copy made, photo not moved", SidecarStep::kCopy, {"A.jpg", "A.rw2", "A.xmp", "B.xmp"}, "A.jpg",
       {"A.jpg", "A.rw2", "A.xmp"}},
      {"copy made, photo moved", SidecarStep::kCopy, {"B.jpg", "A.rw2", "A.xmp", "B.xmp"}, "B.jpg",
       {"B.jpg", "A.rw2", "A.xmp", "B.xmp"}},
      {"no sidecar, moved", SidecarStep::kNone, {"B.jpg"}, "B.jpg", {"B.jpg"}},
      {"the photo is under neither name", SidecarStep::kNone, {}, "A.jpg", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : fs::directory_iterator(dir_.path())) fs::remove(e.path());
    for (const std::string& name : c.on_disk) testing::write_file(dir_ / name, name);
    db_.prepare("UPDATE photos SET path = ?1, filename = 'A.jpg' WHERE id = ?2").bind(1, path("A.jpg")).bind(2, id_).run();
    journal_rename(db_, entry(c.step));

    EXPECT_EQ(settle_unfinished_renames(db_), 1u);
    EXPECT_EQ(row(id_), path(c.row_name) + "|" + c.row_name + "|Pending title");
    EXPECT_TRUE(pending_edits(db_, id_).has_field("title"));
    EXPECT_EQ(files(), c.after);
    EXPECT_EQ(journal_size(), 0);
  }
}

TEST_F(RenameJournalTest, AnEntryThatCannotBeSettledStaysAndKeepsItsPhotoFromPruning) {
  testing::write_file(dir_ / "B.jpg", "photo");
  // A row for the new name already (from an older build): the row can't follow the file yet.
  const int64_t other = testing::add_photo(db_, folder_, path("B.jpg"));
  journal_rename(db_, entry(SidecarStep::kNone));

  EXPECT_EQ(settle_unfinished_renames(db_), 0u);
  EXPECT_EQ(journal_size(), 1);
  EXPECT_EQ(row(id_), path("A.jpg") + "|A.jpg|Pending title");
  // A.jpg is gone from disk, yet the photo under rename stays; B.jpg's row is there with its file.
  EXPECT_EQ(prune_missing_photos(db_, {dir_.path().string()}, dir_ / "thumbnails"), std::vector<int64_t>{});
  EXPECT_NE(row(other), "<no row>");

  // Once the other row is gone the entry settles.
  db_.prepare("DELETE FROM photos WHERE id = ?1").bind(1, other).run();
  EXPECT_EQ(settle_unfinished_renames(db_), 1u);
  EXPECT_EQ(row(id_), path("B.jpg") + "|B.jpg|Pending title");
}

}  // namespace
}  // namespace phorvex
