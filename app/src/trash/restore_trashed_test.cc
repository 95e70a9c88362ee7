// Undo of a move to the Trash with real photos through import, save and rescan: a photo already
// back at its place, another file in its place, and a raw-and-JPEG pair whose shared sidecar
// went to the Trash with the raw file.
#include "app/src/trash/restore_trashed.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/platform/desktop_trash.h"
#include "app/platform/fake_shell.h"
#include "app/platform/process_runner.h"
#include "app/src/catalog/pending_edits.h"
#include "app/src/catalog/file_stamp.h"
#include "app/src/catalog/write_mode.h"
#include "app/src/editing/disk_stamps.h"
#include "app/src/editing/exiftool_write.h"
#include "app/src/editing/field_edit.h"
#include "app/src/editing/save_photos.h"
#include "app/src/import/import_folder.h"
#include "app/src/import/rescan.h"
#include "app/src/trash/trash_photos.h"
#include "app/src/editing/editing_test_support.h"
#include "tests/catalog_fixture.h"
#include "tests/exiftool_testing.h"
#include "tests/metadata_dump.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace phorvex {
namespace {

using testing::read_file;
using testing::write_file;

class RestoreTrashedTest : public ::testing::Test {
 protected:
  RestoreTrashedTest() : state_(thumbs_.path(), testing::memory_catalog()) {
    testing::use_bundled_exiftool();
    set_write_mode(state_, "sidecar");
  }

  fs::path add(const std::string& fixture, const std::string& name) {
    fs::copy_file(testing::fixtures_dir() / fixture, lib_ / name);
    fs::permissions(lib_ / name, fs::perms::owner_write, fs::perm_options::add);
    return lib_ / name;
  }
  void import() { ASSERT_EQ(import_folder(shell_, state_, lib_.path().string())["failed"], 0); }
  std::string value(const std::string& sql) { return testing::sql_value(state_, sql); }
  int64_t id_of(const fs::path& path) {
    return std::stoll(value("SELECT CAST(id AS TEXT) FROM photos WHERE path = '" + path.string() + "'"));
  }
  std::string title_of(int64_t id) { return value("SELECT title FROM photos WHERE id = " + std::to_string(id)); }
  PendingEdits pending(int64_t id) {
    return state_.db.with([&](Db& db) { return pending_edits(db, id); });
  }
  void rescan() {
    rescan_folder(shell_, state_, std::stoll(value("SELECT CAST(id AS TEXT) FROM folders")));
  }
  fs::path trash_files() const { return home_.path() / ".local/share/Trash/files"; }

  testing::ScopedHome home_;
  testing::TempDir lib_;
  testing::TempDir thumbs_;
  CatalogState state_;
  FakeShell shell_;
};

std::string restored_json(int64_t id) {
  return R"({"restoredIds":[)" + std::to_string(id) + R"(],"needsRescan":0,"failures":[]})";
}

// What is at a trashed photo's place when Undo runs. The very file the Trash held (the file
// manager put it back) counts as back: the row and the unsaved title return. Any other file, a
// byte-for-byte copy included, is refused and the batch stays; once that file is gone, Undo
// brings the photo back.
TEST_F(RestoreTrashedTest, APhotoAlreadyBackIsRestoredAnotherFileInItsPlaceIsRefused) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& item, const fs::path& place)> meanwhile;
    bool refused;
  };
  const Case cases[] = {
      {"the file manager put it back",
       [](const fs::path& item, const fs::path& place) {
         fs::rename(item, place);
         fs::remove(item.parent_path().parent_path() / "info" / (item.filename().string() + ".trashinfo"));
       },
       false},
      {"another file took its name",
       [](const fs::path&, const fs::path& place) { write_file(place, "another photo"); }, true},
      {"a copy of it took its name",
       [](const fs::path& item, const fs::path& place) { fs::copy_file(item, place); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : fs::directory_iterator(lib_.path())) fs::remove_all(entry.path());
    state_.db.with([](Db& db) { db.execute_batch("DELETE FROM photos; DELETE FROM folders"); });
    const fs::path photo = add("Canon.jpg", "IMG_1.jpg");
    const std::string bytes = read_file(photo);
    run_exiftool_checked({"-o", (lib_ / "IMG_1.xmp").string(), photo.string()});
    const std::string sidecar_bytes = read_file(lib_ / "IMG_1.xmp");
    import();
    const int64_t id = id_of(photo);
    state_.db.with([&](Db& db) { apply_field_edit(db, id, "title", "Harbour at dawn"); });

    const ordered_json trashed = trash_photos(state_, {id});
    const uint64_t token = trashed["undoToken"].get<uint64_t>();
    c.meanwhile(trash_files() / "IMG_1.jpg", photo);

    const ordered_json first = restore_trashed(state_, token);
    if (c.refused) {
      EXPECT_EQ(first.dump(), R"({"restoredIds":[],"needsRescan":0,"failures":[{"photoId":)" +
                                  std::to_string(id) + R"(,"filename":"IMG_1.jpg",)"
                                  R"("reason":"a file with that name is already there"}]})");
      EXPECT_EQ(title_of(id), "<no row>");
      fs::remove(photo);
      EXPECT_EQ(restore_trashed(state_, token).dump(), restored_json(id));
    } else {
      EXPECT_EQ(first.dump(), restored_json(id));
    }
    EXPECT_EQ(read_file(photo), bytes);
    EXPECT_EQ(read_file(lib_ / "IMG_1.xmp"), sidecar_bytes);
    EXPECT_TRUE(fs::is_empty(trash_files()));
    EXPECT_EQ(title_of(id), "Harbour at dawn");
    EXPECT_TRUE(pending(id).has_field("title"));
    EXPECT_EQ(testing::error_message([&] { restore_trashed(state_, token); }), kNothingToUndoMessage);
  }
}

// Once the Trash is emptied nothing can bring the photo back: the failure is reported once and
// the batch goes.
TEST_F(RestoreTrashedTest, AnEmptiedTrashUsesTheBatchUp) {
  const fs::path photo = add("Canon.jpg", "IMG_1.jpg");
  import();
  const int64_t id = id_of(photo);
  const ordered_json trashed = trash_photos(state_, {id});
  for (const auto& entry : fs::directory_iterator(trash_files())) fs::remove(entry.path());
  const uint64_t token = trashed["undoToken"].get<uint64_t>();
  EXPECT_EQ(restore_trashed(state_, token).dump(),
            R"({"restoredIds":[],"needsRescan":0,"failures":[{"photoId":)" + std::to_string(id) +
                R"(,"filename":"IMG_1.jpg","reason":"No such file or directory"}]})");
  EXPECT_EQ(testing::error_message([&] { restore_trashed(state_, token); }), kNothingToUndoMessage);
}

// Z.jpg goes to the Trash first (Z.rw2 still claims the shared Z.xmp, which stays), then Z.rw2
// (taking Z.xmp along). Undo of the JPEG brings it back with a copy of that sidecar, so its saved
// title is still there after a rescan, for ExifTool and exiv2 alike; the raw file's Undo finds the
// copy in its sidecar's place, and its own, of the same bytes, leaves the Trash: no stale copy
// stays there.
TEST_F(RestoreTrashedTest, TheJpegOfAPairComesBackWithTheSidecarItsRawFileTookAlong) {
  const fs::path jpeg = add("Panasonic.jpg", "Z.jpg");
  const fs::path raw = add("Panasonic.rw2", "Z.rw2");
  const fs::path shared = lib_ / "Z.xmp";
  import();
  const int64_t jpeg_id = id_of(jpeg);
  const int64_t raw_id = id_of(raw);
  state_.db.with([&](Db& db) {
    apply_field_edit(db, jpeg_id, "title", "Harbour at dawn");
    ASSERT_TRUE(save_photos_inner(db, {jpeg_id}, WriteMode::kSidecar).failures.empty());
  });
  ASSERT_TRUE(fs::exists(shared));
  const std::string saved_bytes = read_file(shared);
  const std::vector<std::string> saved_dump = testing::metadata_dump(shared);

  const ordered_json jpeg_trashed = trash_photos(state_, {jpeg_id});
  ASSERT_EQ(jpeg_trashed["trashedIds"], ordered_json::array({jpeg_id}));
  EXPECT_TRUE(fs::exists(shared)) << "the raw file still claims it";
  const ordered_json raw_trashed = trash_photos(state_, {raw_id});
  ASSERT_EQ(raw_trashed["trashedIds"], ordered_json::array({raw_id}));
  ASSERT_FALSE(fs::exists(shared));

  EXPECT_EQ(restore_trashed(state_, jpeg_trashed["undoToken"].get<uint64_t>()).dump(), restored_json(jpeg_id));
  EXPECT_EQ(read_file(shared), saved_bytes);
  EXPECT_EQ(testing::dump_changes(saved_dump, testing::metadata_dump(shared)), std::vector<std::string>{});
  EXPECT_TRUE(fs::exists(trash_files() / "Z.xmp")) << "the raw file's own stays with it";
  // The copy is the program's own write: the JPEG's next save takes it as read, without a rescan.
  state_.db.with([&](Db& db) {
    EXPECT_EQ(changed_on_disk(photo_stamps_in_catalog(db, jpeg_id), jpeg.string()), std::nullopt);
  });
  rescan();
  EXPECT_EQ(title_of(jpeg_id), "Harbour at dawn");
  EXPECT_TRUE(pending(jpeg_id).empty());
  const std::string exiv2 = run_process("exiv2", {"-q", "-pa", shared.string()}).stdout_bytes;
  EXPECT_NE(exiv2.find("Xmp.dc.title"), std::string::npos) << exiv2;
  EXPECT_NE(exiv2.find("Harbour at dawn"), std::string::npos) << exiv2;

  EXPECT_EQ(restore_trashed(state_, raw_trashed["undoToken"].get<uint64_t>()).dump(), restored_json(raw_id));
  EXPECT_TRUE(fs::exists(raw));
  EXPECT_EQ(read_file(shared), saved_bytes);
  EXPECT_TRUE(fs::is_empty(trash_files()));
  EXPECT_TRUE(fs::is_empty(trash_files().parent_path() / "info"));
  rescan();
  EXPECT_EQ(title_of(jpeg_id), "Harbour at dawn");
}

}  // namespace
}  // namespace phorvex
