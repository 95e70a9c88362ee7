// Renames beside imports, rescans, trashes and other renames of the same folder, and renames of
// one photo of a pair that shares a sidecar: the row follows its file, ids and pending edits stay,
// no sidecar changes owner or is left without one.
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
#include "app/src/exiftool/sidecar_file.h"
#include "app/src/import/import_folder.h"
#include "app/src/import/rescan.h"
#include "app/src/trash/restore_trashed.h"
#include "app/src/trash/trash_photos.h"
#include "app/src/editing/editing_test_support.h"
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
  std::string value(const std::string& sql) { return testing::sql_value(state_, sql); }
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

  testing::ScopedHome home_;  // the Trash the tests move photos to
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

// A.jpeg renamed to a name whose sidecar is B.jpg's (B.jpeg, b.JPEG, B, B.xmp), or to a backup's
// name (B.jpg_original, which a later Trash of B.jpg would take along): refused, nothing moves,
// and after a rescan each photo keeps its file and its values. A's title and GPS live in its
// sidecar in sidecar mode, in the file itself in direct mode.
TEST_P(RenameOverlapTest, ANameThatWouldGiveAnotherPhotoItsSidecarIsRefused) {
  const fs::path a = add("Canon.jpg", "A.jpeg");
  const fs::path b = add("Canon.jpg", "B.jpg");
  const std::vector<std::string> values = {"-XMP-dc:Title=A's title", "-GPSLatitude=48.8584", "-GPSLatitudeRef=N",
                                           "-GPSLongitude=2.2945", "-GPSLongitudeRef=E"};
  std::vector<std::string> args = values;
  if (GetParam() == WriteMode::kSidecar) {
    const fs::path scratch = dir_ / "scratch.jpeg";
    fs::copy_file(a, scratch);
    args.insert(args.begin(), "-overwrite_original");
    args.push_back(scratch.string());
    run_exiftool_checked(args);
    run_exiftool_checked({"-o", (photos_ / "A.xmp").string(), scratch.string()});
  } else {
    args.insert(args.begin(), "-overwrite_original");
    args.push_back(a.string());
    run_exiftool_checked(args);
  }
  import_folder(shell_, state_, photos_.string());
  const int64_t a_id = id_of(a);
  const int64_t b_id = id_of(b);
  const auto rows = [&] {
    return value("SELECT group_concat(id || '|' || path || '|' || ifnull(title, '-') || '|' || "
                 "ifnull(round(gps_lat, 4), '-') || '|' || ifnull(round(gps_lon, 4), '-'), ';') "
                 "FROM (SELECT * FROM photos ORDER BY id)");
  };
  const std::string rows_before = rows();
  ASSERT_NE(rows_before.find("A's title|48.8584|2.2945"), std::string::npos) << rows_before;
  std::set<std::string> files_before;
  for (const auto& e : fs::directory_iterator(photos_)) files_before.insert(e.path().filename().string());

  const struct {
    std::string name, error;
  } cases[] = {
      {"B.jpeg", "a photo named B.jpeg would share the sidecar B.xmp with B.jpg"},
      {"b.JPEG", "a photo named b.JPEG would share the sidecar b.xmp with B.jpg"},
      {"B", "a photo named B would share the sidecar B.xmp with B.jpg"},
      {"B.xmp", "a photo named B.xmp would share the sidecar B.xmp with B.jpg"},
      {"B.jpg_original", "B.jpg_original is the name of a backup copy: a photo can't be given a name ending in _original"},
      {"C.jpeg_original", "C.jpeg_original is the name of a backup copy: a photo can't be given a name ending in _original"},
  };
  for (const auto& c : cases) {
    const auto outcomes = rename_photos(state_, {{a_id, c.name}});
    EXPECT_EQ(outcomes[0]["error"], c.error) << c.name;
  }
  std::set<std::string> files_after;
  for (const auto& e : fs::directory_iterator(photos_)) files_after.insert(e.path().filename().string());
  EXPECT_EQ(files_after, files_before);
  rescan_folder(shell_, state_, folder_id());
  EXPECT_EQ(rows(), rows_before);

  // A Trash of B.jpg takes only its own files; A keeps its file and its sidecar.
  EXPECT_EQ(trash_photos(state_, {b_id})["trashedIds"], nlohmann::ordered_json::array({b_id}));
  EXPECT_TRUE(fs::exists(a));
  EXPECT_EQ(fs::exists(photos_ / "A.xmp"), GetParam() == WriteMode::kSidecar);
  expect_rows_and_files_in_step();
  // With B.jpg gone the name is free.
  EXPECT_EQ(rename_photos(state_, {{a_id, "B.jpeg"}})[0]["ok"], true);
}

// A long batch renames X0..X29 and then the raw file Z.rw2 of a pair that shares Z.xmp, while
// the JPEG Z.jpg changes under it after the batch began: another batch renames it, or the file
// manager puts it back from the Trash. Each photo looks at the folder when its turn comes: no
// sidecar is left without a photo, and each photo of the pair keeps the shared values.
TEST_P(RenameOverlapTest, OverlappingBatchesDecideAboutASharedSidecarWhenEachPhotoMoves) {
  const bool sidecar_mode = GetParam() == WriteMode::kSidecar;
  const struct {
    const char* what;
    bool put_back;  // Z.jpg is in the Trash when the batch begins and is put back meanwhile
  } cases[] = {{"another batch renames the JPEG", false}, {"the JPEG is put back from the Trash", true}};
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = photos_ / ("round" + std::to_string(round++));
    fs::create_directories(folder);
    const auto copy = [&](const std::string& fixture, const std::string& name) {
      fs::copy_file(testing::fixtures_dir() / fixture, folder / name);
      fs::permissions(folder / name, fs::perms::owner_write, fs::perm_options::add);
      return folder / name;
    };
    constexpr int kOthers = 30;
    for (int i = 0; i < kOthers; ++i) copy("Canon.jpg", "X" + std::to_string(i) + ".jpg");
    // The first photo of the batch has a sidecar of its own, so its move looks at the folder.
    run_exiftool_checked({"-o", (folder / "X0.xmp").string(), (folder / "X0.jpg").string()});
    const fs::path jpeg = copy("Panasonic.jpg", "Z.jpg");
    const fs::path raw = copy("Panasonic.rw2", "Z.rw2");
    const fs::path shared = folder / "Z.xmp";
    run_exiftool_checked({"-o", shared.string(), "-XMP-dc:Title=Shared title", raw.string()});
    const std::vector<std::string> shared_dump = testing::metadata_dump(shared);
    import_folder(shell_, state_, folder.string());
    const int64_t jpeg_id = id_of(jpeg);
    const int64_t raw_id = id_of(raw);
    std::vector<RenameRequest> batch;
    for (int i = 0; i < kOthers; ++i) {
      batch.push_back({id_of(folder / ("X" + std::to_string(i) + ".jpg")), "Y" + std::to_string(i) + ".jpg"});
    }
    batch.push_back({raw_id, "Raw.rw2"});
    uint64_t token = 0;
    if (c.put_back) {
      token = trash_photos(state_, {jpeg_id})["undoToken"].get<uint64_t>();
      ASSERT_TRUE(fs::exists(shared)) << "the raw file claims it";
    }

    nlohmann::ordered_json outcomes;
    std::thread renaming([&] { outcomes = rename_photos(state_, batch); });
    // The batch is under way once its first photo has its new name (watched on disk, so the
    // watch never waits for the catalog).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!fs::exists(folder / "Y0.jpg") && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (c.put_back) {
      const fs::path trash = home_.path() / ".local/share/Trash";
      fs::rename(trash / "files/Z.jpg", jpeg);
      fs::remove(trash / "info/Z.jpg.trashinfo");
    } else {
      EXPECT_EQ(rename_photos(state_, {{jpeg_id, "Trip.jpg"}})[0]["ok"], true);
    }
    renaming.join();
    for (const auto& outcome : outcomes) EXPECT_EQ(outcome["ok"], true) << outcome.dump();
    ASSERT_TRUE(fs::exists(folder / "Raw.rw2"));
    if (c.put_back) {
      // Undo now finds the JPEG at its place and brings back its row.
      EXPECT_EQ(restore_trashed(state_, token)["restoredIds"], nlohmann::ordered_json::array({jpeg_id}));
    }

    // Every sidecar belongs to a photo of the same name.
    std::set<std::string> stems, sidecars;
    for (const auto& e : fs::directory_iterator(folder)) {
      (e.path().extension() == ".xmp" ? sidecars : stems).insert(e.path().stem().string());
    }
    for (const std::string& stem : sidecars) EXPECT_TRUE(stems.count(stem)) << stem << ".xmp has no photo";
    // The JPEG put back keeps the shared sidecar, untouched; in sidecar mode the renamed JPEG, and
    // the renamed raw file beside a JPEG that claims the shared one, get a copy of it.
    const fs::path jpeg_now = folder / value("SELECT filename FROM photos WHERE id = " + std::to_string(jpeg_id));
    if (c.put_back) {
      EXPECT_EQ(testing::dump_changes(shared_dump, testing::metadata_dump(shared)), std::vector<std::string>{});
    }
    if (sidecar_mode) {
      EXPECT_TRUE(fs::exists(sidecar_path(jpeg_now.string()))) << jpeg_now;
    } else if (!c.put_back) {
      // Whichever of the two moved last took the shared sidecar along.
      EXPECT_NE(fs::exists(folder / "Raw.xmp"), fs::exists(folder / "Trip.xmp"));
    }
    if (fs::exists(folder / "Raw.xmp")) {
      // The raw file's sidecar at its new name holds what the shared one held (and, in sidecar
      // mode, its old name).
      const auto changes = testing::dump_changes(shared_dump, testing::metadata_dump(folder / "Raw.xmp"));
      if (sidecar_mode) {
        ASSERT_EQ(changes.size(), 1u) << ::testing::PrintToString(changes);
        EXPECT_TRUE(changes[0].ends_with("PreservedFileName               : Z.rw2")) << changes[0];
      } else {
        EXPECT_EQ(changes, std::vector<std::string>{});
      }
    }
    if (sidecar_mode) {
      rescan_folder(shell_, state_, std::stoll(value("SELECT CAST(id AS TEXT) FROM folders WHERE path = '" +
                                                     folder.string() + "'")));
      EXPECT_EQ(title_of(jpeg_id), "Shared title");
      EXPECT_EQ(title_of(raw_id), "Shared title");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothModes, RenameOverlapTest,
                         ::testing::Values(WriteMode::kSidecar, WriteMode::kDirect),
                         [](const auto& info) {
                           return std::string(info.param == WriteMode::kSidecar ? "Sidecar" : "Direct");
                         });

// Long batches run in direct mode only: the mode changes nothing in how a batch meets a photo that
// is gone, and sidecar mode's extra ExifTool run per photo would only make the test longer.
using LongRenameTest = RenameOverlapTest;

// A batch of 980 renames while one of its photos goes to the Trash: the other 979 are renamed,
// the trashed one fails alone with "Photo not found" and reaches the Trash under its old name.
TEST_P(LongRenameTest, ABatchRacedWithATrashRenamesEveryOtherPhoto) {
  constexpr int kPhotos = 980;
  constexpr int kTrashed = kPhotos - 1;  // the last, so it goes while the batch runs
  fs::create_directories(photos_);
  std::vector<RenameRequest> batch;
  state_.db.with([&](Db& db) {
    const int64_t folder = testing::add_folder(db, photos_.string());
    for (int i = 0; i < kPhotos; ++i) {
      const fs::path photo = photos_ / ("IMG_" + std::to_string(i) + ".jpg");
      fs::copy_file(testing::fixtures_dir() / "Nikon.jpg", photo);
      fs::permissions(photo, fs::perms::owner_write, fs::perm_options::add);
      batch.push_back({testing::add_photo(db, folder, photo.string()), "Trip_" + std::to_string(i) + ".jpg"});
    }
  });
  const fs::path trashed_photo = photos_ / ("IMG_" + std::to_string(kTrashed) + ".jpg");
  const std::vector<std::string> trashed_dump = testing::metadata_dump(trashed_photo);
  const int64_t trashed_id = batch[kTrashed].photo_id;
  const std::vector<std::string> first_dump = testing::metadata_dump(photos_ / "IMG_0.jpg");

  nlohmann::ordered_json outcomes;
  std::string rename_error;
  std::thread renaming([&] {
    try {
      outcomes = rename_photos(state_, batch);
    } catch (const std::exception& e) {
      rename_error = e.what();
    }
  });
  // The batch is under way (its first photo renamed, watched on disk) when the trash comes.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!fs::exists(photos_ / "Trip_0.jpg") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const nlohmann::ordered_json trashed = trash_photos(state_, {trashed_id});
  renaming.join();

  ASSERT_EQ(rename_error, "");
  ASSERT_EQ(trashed["trashedIds"], nlohmann::ordered_json::array({trashed_id})) << trashed.dump();
  ASSERT_EQ(outcomes.size(), static_cast<size_t>(kPhotos));
  for (int i = 0; i < kPhotos; ++i) {
    const std::string expected = i == kTrashed
        ? R"({"photoId":)" + std::to_string(trashed_id) + R"(,"ok":false,"error":"Photo not found"})"
        : R"({"photoId":)" + std::to_string(batch[i].photo_id) + R"(,"ok":true,"error":null})";
    EXPECT_EQ(outcomes[i].dump(), expected);
  }
  // A renamed photo gains its old name and nothing else.
  const auto changes = testing::dump_changes(first_dump, testing::metadata_dump(photos_ / "Trip_0.jpg"));
  ASSERT_EQ(changes.size(), 1u) << ::testing::PrintToString(changes);
  EXPECT_TRUE(changes[0].ends_with("PreservedFileName               : IMG_0.jpg")) << changes[0];
  const fs::path in_trash = home_.path() / ".local/share/Trash/files" / trashed_photo.filename();
  EXPECT_EQ(testing::metadata_dump(in_trash), trashed_dump);
  EXPECT_FALSE(fs::exists(photos_ / ("Trip_" + std::to_string(kTrashed) + ".jpg")));
  expect_rows_and_files_in_step();
  EXPECT_EQ(value("SELECT CAST(COUNT(*) AS TEXT) FROM photos WHERE filename GLOB 'Trip_*'"),
            std::to_string(kPhotos - 1));
}

INSTANTIATE_TEST_SUITE_P(Direct, LongRenameTest, ::testing::Values(WriteMode::kDirect),
                         [](const auto&) { return std::string("Direct"); });

}  // namespace
}  // namespace phorvex
