#include "app/src/trash/settle_trash_moves.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "app/platform/desktop_trash.h"
#include "app/src/catalog/trash_journal.h"
#include "tests/catalog_fixture.h"
#include "tests/test_support.h"

namespace phorvex {
namespace {

namespace fs = std::filesystem;

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    names.insert(it->path().filename().string());
  }
  return names;
}

// Each state a cut-short move can leave, and what the next start makes of it.
TEST(SettleTrashMovesTest, FinishesOrRevertsByWhatIsOnDisk) {
  const struct {
    const char* what;
    TrashDirection direction;
    bool photo_in_trash;    // the photo file is in the Trash (else in its place)
    bool sidecar_in_trash;  // its sidecar too
    bool row;               // the photo has its row
    bool row_after;
    std::set<std::string> library_after;
  } cases[] = {
      {"to the Trash, nothing moved yet", TrashDirection::kToTrash, false, false, true, true, {"a.jpg", "a.xmp"}},
      {"to the Trash, the photo moved, its sidecar not", TrashDirection::kToTrash, true, false, true, false, {}},
      {"back, the row made again", TrashDirection::kFromTrash, false, false, true, true, {"a.jpg", "a.xmp"}},
      {"back, the files back without the row", TrashDirection::kFromTrash, false, false, false, false, {}},
      {"back, the photo back, its sidecar not", TrashDirection::kFromTrash, false, true, false, false, {}},
      {"back, nothing moved yet", TrashDirection::kFromTrash, true, true, false, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ScopedHome home;
    testing::TempDir lib;
    Db db = testing::memory_catalog();
    const int64_t folder = testing::add_folder(db, lib.path().string());
    const std::string photo = (lib / "a.jpg").string(), sidecar = (lib / "a.xmp").string();
    testing::write_file(photo, "photo");
    testing::write_file(sidecar, "sidecar");
    const int64_t id = testing::add_photo(db, folder, photo);
    // Where each file would be in the Trash (an undo knows it; going there it isn't known yet).
    std::string photo_trashed, sidecar_trashed;
    if (c.direction == TrashDirection::kFromTrash) {
      photo_trashed = move_to_trash(photo);
      sidecar_trashed = move_to_trash(sidecar);
      if (!c.photo_in_trash) put_back_from_trash(photo_trashed, photo);
      if (!c.sidecar_in_trash) put_back_from_trash(sidecar_trashed, sidecar);
    } else {
      if (c.photo_in_trash) move_to_trash(photo);
      if (c.sidecar_in_trash) move_to_trash(sidecar);
    }
    if (!c.row) db.prepare("DELETE FROM photos WHERE id = ?1").bind(1, id).run();
    TrashJournalEntry entry{id, c.direction, {{photo, photo_trashed}}};
    if (c.direction == TrashDirection::kFromTrash) entry.files.emplace_back(sidecar, sidecar_trashed);
    journal_trash_move(db, entry);

    EXPECT_EQ(settle_unfinished_trash_moves(db, home.path() / "thumbnails"), 1u);
    EXPECT_EQ(db.prepare("SELECT 1 FROM photos WHERE id = ?1").bind(1, id).step(), c.row_after);
    EXPECT_EQ(names_in(lib.path()), c.library_after);
    EXPECT_TRUE(trash_journal_entries(db).empty());
    // Nothing is lost: what left the library is in the Trash.
    EXPECT_EQ(names_in(lib.path()).size() + names_in(home_trash_dir() / "files").size(), 2u);
  }
}

}  // namespace
}  // namespace phorvex
