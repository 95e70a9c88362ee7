// Trashing photos that live on another disk, end to end through the commands: import, trash,
// rescan and undo, with a scratch tmpfs as the other disk.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/platform/fake_shell.h"
#include "app/src/catalog/pending_edits.h"
#include "app/src/editing/field_edit.h"
#include "app/src/import/import_folder.h"
#include "app/src/import/rescan.h"
#include "app/src/trash/restore_trashed.h"
#include "app/src/trash/trash_photos.h"
#include "tests/catalog_fixture.h"
#include "tests/exiftool_testing.h"
#include "tests/mount_testing.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace phorvex {
namespace {

using testing::read_file;

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) names.insert(entry.path().filename().string());
  return names;
}

class TrashOtherDisksTest : public ::testing::Test {
 protected:
  TrashOtherDisksTest() : state_(thumbs_.path(), testing::memory_catalog()) { testing::use_bundled_exiftool(); }

  std::vector<std::string> column(const std::string& sql) {
    return state_.db.with([&](Db& db) {
      Statement s = db.prepare(sql);
      return query_all(s, [](Statement& r) { return r.get_text(0); });
    });
  }
  int64_t id_of(const std::string& sql, const std::string& path) {
    return state_.db.with([&](Db& db) {
      Statement s = db.prepare(sql);
      s.bind(1, path);
      return query_row(s, [](Statement& r) { return r.get_int64(0); });
    });
  }

  testing::ScopedHome home_;
  testing::TempDir thumbs_;
  CatalogState state_;
  FakeShell shell_;
};

// A photo folder on another disk, imported through a link from the home and at the disk's top:
// trashed photos land in the disk's .Trash-$uid at its top, where the desktop's Trash reads them;
// neither a rescan of the folder nor of the library brings them back or shows the Trash as a
// folder; Undo puts them back where they were.
TEST_F(TrashOtherDisksTest, TrashedPhotosGoToTheDisksTopTrashAndRescansLeaveThemThere) {
  testing::ScratchMount disk;
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  const fs::path top_trash = disk / (".Trash-" + std::to_string(::geteuid()));
  fs::create_directories(disk / "Holiday");
  fs::create_directories(home_.path() / "Pictures");
  fs::create_directory_symlink(disk / "Holiday", home_.path() / "Pictures/Holiday");
  const struct {
    const char* what;
    fs::path imported;  // the folder the user picked
    fs::path real;      // where its photos really are
    std::string recorded_folder;
  } cases[] = {
      {"a folder reached through a link", home_.path() / "Pictures/Holiday", disk / "Holiday", "Holiday/"},
      {"the disk's top", disk.path(), disk.path(), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::copy_fixture("Canon.jpg", c.real);
    testing::copy_fixture("Nikon.jpg", c.real);
    ASSERT_EQ(import_folder(shell_, state_, c.imported.string()),
              ordered_json::parse(R"({"imported":2,"skipped":0,"failed":0,"failures":[]})"));
    const fs::path canon = c.imported / "Canon.jpg";
    const int64_t canon_id = id_of("SELECT id FROM photos WHERE path = ?1", canon.string());

    const ordered_json trashed = trash_photos(state_, {canon_id});
    ASSERT_EQ(trashed["trashedIds"], ordered_json::array({canon_id})) << trashed.dump();
    EXPECT_FALSE(fs::exists(disk / "Holiday" / top_trash.filename())) << "a Trash inside the photo folder";
    EXPECT_EQ(names_in(top_trash / "files"), std::set<std::string>{"Canon.jpg"});
    EXPECT_NE(read_file(top_trash / "info/Canon.jpg.trashinfo").find("\nPath=" + c.recorded_folder + "Canon.jpg\n"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(home_.path() / ".local/share/Trash/files/Canon.jpg"));

    const int64_t folder_id = id_of("SELECT id FROM folders WHERE path = ?1", c.imported.string());
    EXPECT_EQ(rescan_folder(shell_, state_, folder_id)["updated"], 1);
    EXPECT_EQ(rescan_library(shell_, state_)["updated"], 1);
    EXPECT_EQ(column("SELECT path FROM photos"), std::vector<std::string>{(c.imported / "Nikon.jpg").string()});
    EXPECT_EQ(column("SELECT path FROM folders WHERE path LIKE '%.Trash%'"), std::vector<std::string>{});

    const ordered_json restored = restore_trashed(state_, trashed["undoToken"].get<uint64_t>());
    EXPECT_EQ(restored["restoredIds"], ordered_json::array({canon_id})) << restored.dump();
    EXPECT_TRUE(fs::is_regular_file(c.real / "Canon.jpg"));
    EXPECT_TRUE(names_in(top_trash / "files").empty());
    EXPECT_TRUE(names_in(top_trash / "info").empty());

    state_.db.with([](Db& db) { db.execute_batch("DELETE FROM photos; DELETE FROM folders"); });
    fs::remove(c.real / "Canon.jpg");
    fs::remove(c.real / "Nikon.jpg");
  }
}

// An Undo that can't put the photo back (its disk went read-only) keeps the batch: once the disk
// is writable again, Undo brings the file back with its row and its unsaved title, and only then
// is the batch used up.
TEST_F(TrashOtherDisksTest, AnUndoThatFailsOnAReadOnlyDiskCanBeTriedAgain) {
  testing::ScratchMount disk;
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  const fs::path canon = testing::copy_fixture("Canon.jpg", disk.path());
  const std::string bytes = read_file(canon);
  ASSERT_EQ(import_folder(shell_, state_, disk.path().string())["imported"], 1);
  const int64_t id = id_of("SELECT id FROM photos WHERE path = ?1", canon.string());
  state_.db.with([&](Db& db) { apply_field_edit(db, id, "title", "Harbour at dawn"); });

  const ordered_json trashed = trash_photos(state_, {id});
  ASSERT_EQ(trashed["trashedIds"], ordered_json::array({id})) << trashed.dump();
  const uint64_t token = trashed["undoToken"].get<uint64_t>();
  ASSERT_FALSE(fs::exists(canon));

  if (!disk.make_read_only()) GTEST_SKIP() << "can't make the scratch disk read-only here";
  EXPECT_EQ(restore_trashed(state_, token).dump(),
            R"({"restoredIds":[],"needsRescan":0,"failures":[{"photoId":)" + std::to_string(id) +
                R"(,"filename":"Canon.jpg","reason":"Read-only file system"}]})");
  EXPECT_EQ(restore_trashed(state_, token)["failures"].size(), 1u) << "the batch is still there";
  EXPECT_EQ(column("SELECT path FROM photos"), std::vector<std::string>{});

  ASSERT_TRUE(disk.make_writable());
  EXPECT_EQ(restore_trashed(state_, token).dump(),
            R"({"restoredIds":[)" + std::to_string(id) + R"(],"needsRescan":0,"failures":[]})");
  EXPECT_EQ(read_file(canon), bytes);
  EXPECT_EQ(column("SELECT title FROM photos"), std::vector<std::string>{"Harbour at dawn"});
  EXPECT_TRUE(state_.db.with([&](Db& db) { return pending_edits(db, id).has_field("title"); }));
  EXPECT_EQ(testing::error_message([&] { restore_trashed(state_, token); }), kNothingToUndoMessage);

  // The title is still the user's unsaved edit after a rescan of the disk.
  const int64_t folder_id = id_of("SELECT id FROM folders WHERE path = ?1", disk.path().string());
  rescan_folder(shell_, state_, folder_id);
  EXPECT_EQ(column("SELECT title FROM photos"), std::vector<std::string>{"Harbour at dawn"});
  EXPECT_TRUE(state_.db.with([&](Db& db) { return pending_edits(db, id).has_field("title"); }));
}

// The home's Trash and a disk's Trash folders below an imported folder are never walked, so
// photos the desktop trashed there stay out of the library.
TEST_F(TrashOtherDisksTest, ImportsSkipEveryTrashFolder) {
  const fs::path home = home_.path();
  const std::string uid = std::to_string(::geteuid());
  const std::vector<std::string> trash_folders = {".local/share/Trash/files", ".Trash-" + uid + "/files",
                                                  ".Trash-1234/files", ".Trash/" + uid + "/files",
                                                  "Pictures/.Trash-" + uid + "/files"};
  for (const std::string& folder : trash_folders) {
    fs::create_directories(home / folder);
    testing::copy_fixture("Canon.jpg", home / folder);
  }
  for (const char* folder : {"Pictures", "Pictures/.Trash-me", "Pictures/Trash"}) {
    fs::create_directories(home / folder);
    testing::copy_fixture("Nikon.jpg", home / folder);
  }
  EXPECT_EQ(import_folder(shell_, state_, home.string()),
            ordered_json::parse(R"({"imported":3,"skipped":0,"failed":0,"failures":[]})"));
  EXPECT_EQ(column("SELECT filename FROM photos"), std::vector<std::string>(3, "Nikon.jpg"));
  // Importing the home Trash through a link to its data folder finds nothing either.
  fs::create_directory_symlink(home / ".local/share", home / "data");
  EXPECT_EQ(import_folder(shell_, state_, (home / "data").string()),
            ordered_json::parse(R"({"imported":0,"skipped":0,"failed":0,"failures":[]})"));
}

}  // namespace
}  // namespace phorvex
