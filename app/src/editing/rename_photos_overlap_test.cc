// Renames beside imports and rescans of the same folder, and renames of one photo of a pair that
// shares a sidecar: the row follows its file, ids and pending edits stay, no sidecar changes owner.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "app/platform/fake_shell.h"
#include "app/src/catalog/pending_edits.h"
#include "app/src/editing/exiftool_write.h"
#include "app/src/editing/field_edit.h"
#include "app/src/editing/rename_photos.h"
#include "app/src/import/import_folder.h"
#include "app/src/import/rescan.h"
#include "tests/catalog_fixture.h"
#include "tests/exiftool_testing.h"
#include "tests/metadata_dump.h"
#include "tests/test_support.h"

namespace phorvex {
namespace {

namespace fs = std::filesystem;

class RenameOverlapTest : public ::testing::TestWithParam<WriteMode> {
 protected:
  RenameOverlapTest() : state_(dir_ / "thumbnails", testing::memory_catalog()) {
    testing::use_bundled_exiftool();
    fs::create_directories(dir_ / "thumbnails");
    fs::create_directories(photos_);
    set_write_mode(state_, GetParam() == WriteMode::kSidecar ? "sidecar" : "direct");
  }

  fs::path add(const std::string& fixture, const std::string& name) {
    fs::copy_file(testing::fixtures_dir() / fixture, photos_ / name);
    fs::permissions(photos_ / name, fs::perms::owner_write, fs::perm_options::add);
    return photos_ / name;
  }
  std::string value(const std::string& sql) {
    return state_.db.with([&](Db& db) {
      Statement s = db.prepare(sql);
      if (!s.step()) return std::string("<no row>");
      return s.column_type(0) == SQLITE_NULL ? std::string("NULL") : s.get_text(0);
    });
  }
  int64_t id_of(const fs::path& path) {
    return std::stoll(value("SELECT CAST(id AS TEXT) FROM photos WHERE path = '" + path.string() + "'"));
  }
  std::string title_of(int64_t id) {
    return value("SELECT title FROM photos WHERE id = " + std::to_string(id));
  }
  bool title_pending(int64_t id) {
    return state_.db.with([&](Db& db) { return pending_edits(db, id).has_field("title"); });
  }
  int64_t folder_id() {
    return std::stoll(value("SELECT CAST(id AS TEXT) FROM folders WHERE path = '" + photos_.string() + "'"));
  }

  // Every row names a file that is there, every photo file has one row, and every ExifTool backup
  // sits beside its photo.
  void expect_rows_and_files_in_step() {
    std::set<std::string> rows, files;
    state_.db.with([&](Db& db) {
      Statement s = db.prepare("SELECT path FROM photos");
      while (s.step()) rows.insert(s.get_text(0));
    });
    for (const auto& e : fs::directory_iterator(photos_)) {
      const std::string name = e.path().filename().string();
      if (name.ends_with("_original")) {
        EXPECT_TRUE(fs::exists(photos_ / name.substr(0, name.size() - 9))) << "orphan " << name;
      } else if (!name.ends_with(".xmp")) {
        files.insert(e.path().string());
      }
    }
    EXPECT_EQ(rows, files);
  }

  testing::TempDir dir_;
  fs::path photos_ = dir_ / "photos";
  CatalogState state_;
  FakeShell shell_;
};

TEST_P(RenameOverlapTest, ARescanOrImportDuringARenameKeepsThePhotoItsTitleAndItsNewName) {
  // One photo with a pending title per try (a photo renamed twice in direct mode leaves its first
  // backup under the old name, which would hide an orphan made by the race).
  const std::vector<int> delays_ms = {0, 1, 3, 5, 10, 25};
  std::vector<int64_t> ids;
  for (size_t k = 0; k < 2 * delays_ms.size(); ++k) {
    add(k % 2 ? "Nikon.jpg" : "Canon.jpg", "IMG_" + std::to_string(k) + ".jpg");
  }
  import_folder(shell_, state_, photos_.string());
  for (size_t k = 0; k < 2 * delays_ms.size(); ++k) {
    ids.push_back(id_of(photos_ / ("IMG_" + std::to_string(k) + ".jpg")));
    state_.db.with([&](Db& db) { apply_field_edit(db, ids.back(), "title", "Title " + std::to_string(k)); });
  }

  size_t k = 0;
  for (bool rescan : {true, false}) {
    for (int delay_ms : delays_ms) {
      const int64_t id = ids[k];
      const std::string name = "Trip_" + std::to_string(k++) + ".jpg";
      SCOPED_TRACE((rescan ? "rescan " : "import ") + std::to_string(delay_ms) + " ms after renaming to " + name);
      nlohmann::ordered_json outcomes;
      std::string rename_error;
      std::thread renaming([&] {
        try {
          outcomes = rename_photos(state_, {{id, name}});
        } catch (const std::exception& e) {
          rename_error = e.what();
        }
      });
      std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
      if (rescan) {
        rescan_folder(shell_, state_, folder_id());
      } else {
        import_folder(shell_, state_, photos_.string());
      }
      renaming.join();
      ASSERT_EQ(rename_error, "");
      EXPECT_EQ(outcomes.dump(), "[{\"photoId\":" + std::to_string(id) + ",\"ok\":true,\"error\":null}]");
      EXPECT_EQ(value("SELECT path || '|' || filename FROM photos WHERE id = " + std::to_string(id)),
                (photos_ / name).string() + "|" + name);
      expect_rows_and_files_in_step();
      EXPECT_EQ(value("SELECT CAST(COUNT(*) AS TEXT) FROM photo_renames"), "0");
    }
  }
  // A last rescan finds the library as the renames left it: every photo with its pending title.
  rescan_folder(shell_, state_, folder_id());
  for (size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(title_of(ids[i]), "Title " + std::to_string(i));
    EXPECT_TRUE(title_pending(ids[i]));
  }
  expect_rows_and_files_in_step();
}

TEST_P(RenameOverlapTest, RenamingTheJpegOfARawPairLeavesTheRawFileItsSidecar) {
  const fs::path raw = add("Panasonic.rw2", "Panasonic.rw2");
  add("Panasonic.jpg", "Panasonic.jpg");
  const fs::path shared = photos_ / "Panasonic.xmp";
  run_exiftool_checked({"-o", shared.string(), "-XMP-dc:Title=Raw title", raw.string()});
  const std::string shared_bytes = testing::read_file(shared);
  const std::vector<std::string> shared_dump = testing::metadata_dump(shared);
  import_folder(shell_, state_, photos_.string());
  const int64_t raw_id = id_of(raw);
  const int64_t jpeg_id = id_of(photos_ / "Panasonic.jpg");
  state_.db.with([&](Db& db) { apply_field_edit(db, jpeg_id, "title", "Street"); });

  auto outcomes = rename_photos(state_, {{jpeg_id, "Trip.jpg"}});
  ASSERT_EQ(outcomes[0]["ok"], true) << outcomes.dump();

  // The raw file's sidecar stays where it was, untouched.
  EXPECT_EQ(testing::read_file(shared), shared_bytes);
  if (GetParam() == WriteMode::kSidecar) {
    // The JPEG gets a copy of what it read before, with its old name recorded.
    const auto changes = testing::dump_changes(shared_dump, testing::metadata_dump(photos_ / "Trip.xmp"));
    ASSERT_EQ(changes.size(), 1u) << ::testing::PrintToString(changes);
    EXPECT_TRUE(changes[0].starts_with("+ [XMP-xmpMM]")) << changes[0];
    EXPECT_TRUE(changes[0].ends_with("PreservedFileName               : Panasonic.jpg")) << changes[0];
  } else {
    EXPECT_FALSE(fs::exists(photos_ / "Trip.xmp"));
  }

  rescan_folder(shell_, state_, folder_id());
  EXPECT_EQ(id_of(raw), raw_id);
  EXPECT_EQ(id_of(photos_ / "Trip.jpg"), jpeg_id);
  EXPECT_EQ(title_of(raw_id), GetParam() == WriteMode::kSidecar ? "Raw title" : "NULL");
  EXPECT_EQ(title_of(jpeg_id), "Street");
  EXPECT_TRUE(title_pending(jpeg_id));
  expect_rows_and_files_in_step();

  // Renaming the raw file afterwards takes its sidecar along: nothing else claims it now.
  outcomes = rename_photos(state_, {{raw_id, "Raw.rw2"}});
  ASSERT_EQ(outcomes[0]["ok"], true) << outcomes.dump();
  EXPECT_FALSE(fs::exists(shared));
  EXPECT_TRUE(fs::exists(photos_ / "Raw.xmp"));
  rescan_folder(shell_, state_, folder_id());
  EXPECT_EQ(title_of(raw_id), GetParam() == WriteMode::kSidecar ? "Raw title" : "NULL");
}

INSTANTIATE_TEST_SUITE_P(BothModes, RenameOverlapTest,
                         ::testing::Values(WriteMode::kSidecar, WriteMode::kDirect),
                         [](const auto& info) {
                           return std::string(info.param == WriteMode::kSidecar ? "Sidecar" : "Direct");
                         });

}  // namespace
}  // namespace phorvex
