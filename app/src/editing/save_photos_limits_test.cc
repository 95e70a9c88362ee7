// Saves at the edges of the machine: a full photo disk is named, a catalog that can't record a
// save (read-only, its disk full) refuses it before any file changes and loses no edit, a catalog
// disk that fills during a save loses no photo written, a request to stop ends a long save
// between two photos, a TIFF takes a caption longer than a JPEG's EXIF block could hold, and a
// file name at the system's limit saves in direct mode.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "app/platform/fake_shell.h"
#include "app/platform/process_runner.h"
#include "app/platform/quit_request.h"
#include "app/src/catalog/catalog_schema.h"
#include "app/src/catalog/write_mode.h"
#include "app/src/editing/editing_test_support.h"
#include "app/src/editing/field_edit.h"
#include "app/src/editing/save_photos.h"
#include "app/src/exiftool/metadata_reader.h"
#include "app/src/import/import_folder.h"
#include "app/src/import/rescan.h"
#include "tests/exiftool_testing.h"
#include "tests/metadata_dump.h"
#include "tests/mount_testing.h"
#include "tests/test_support.h"

namespace phorvex {
namespace {

namespace fs = std::filesystem;
using testing::metadata_dump;

// A catalog file at `path` with a photo folder imported into it.
class FileCatalog {
 public:
  explicit FileCatalog(const fs::path& path, const fs::path& thumbnails)
      : path_(path), state_(thumbnails, opened(path)) {}

  CatalogState& state() { return state_; }
  const fs::path& path() const { return path_; }

  void import(FakeShell& shell, const fs::path& folder) {
    ASSERT_EQ(import_folder(shell, state_, folder.string())["failed"], 0);
  }
  int64_t id_of(const fs::path& photo) {
    return state_.db.with([&](Db& db) {
      Statement stmt = db.prepare("SELECT id FROM photos WHERE path = ?1");
      stmt.bind(1, photo.string());
      return query_row(stmt, [](Statement& row) { return row.get_int64(0); });
    });
  }
  std::string value(const std::string& sql) { return testing::sql_value(state_, sql); }

 private:
  // As the set-up step opens the catalog: schema and migrations.
  static Db opened(const fs::path& path) {
    Db db = open_catalog(path.string());
    run_schema(db);
    run_column_migrations(db);
    run_keyword_set_migration(db);
    return db;
  }

  fs::path path_;
  CatalogState state_;
};

class SaveLimitsTest : public ::testing::Test {
 protected:
  SaveLimitsTest() {
    testing::use_bundled_exiftool();
    fs::create_directories(dir_ / "thumbnails");
  }
  ~SaveLimitsTest() override { clear_quit_request_for_test(); }

  // Every file of `folder` with its bytes, so that a test can require that none changed.
  static std::map<std::string, std::string> files_of(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
      files[entry.path().filename().string()] = testing::read_file(entry.path());
    }
    return files;
  }

  testing::TempDir dir_;
  FakeShell shell_;
};

// A catalog opened read-only refuses a save in either mode before anything is written: the
// photo's bytes and its folder stay exactly as they were, and the edit stays pending.
TEST_F(SaveLimitsTest, AReadOnlyCatalogRefusesTheSaveBeforeAnyFileChanges) {
  const fs::path folder = dir_ / "photos";
  fs::create_directories(folder);
  const fs::path photo = testing::copy_fixture("Canon.jpg", folder);
  const fs::path catalog_path = dir_ / "catalog.sqlite";
  int64_t id = 0;
  {
    FileCatalog writable(catalog_path, dir_ / "thumbnails");
    writable.import(shell_, folder);
    id = writable.id_of(photo);
    edit_photo_field_inner(writable.state(), id, "title", "Read-only test");
  }
  const std::vector<std::string> dump = metadata_dump(photo);
  const auto files = files_of(folder);
  CatalogState read_only(dir_ / "thumbnails", Db::open("file:" + catalog_path.string() + "?mode=ro"));
  for (const char* mode : {"direct", "sidecar"}) {
    SCOPED_TRACE(mode);
    const std::string message = testing::error_message([&] {
      read_only.db.with([&](Db& db) {
        save_photos_inner(db, {id}, std::string(mode) == "direct" ? WriteMode::kDirect : WriteMode::kSidecar);
      });
    });
    EXPECT_EQ(message, "The catalog couldn't record this: it can only be read (" + catalog_path.string() +
                           "). Nothing was changed in it.");
    EXPECT_EQ(files_of(folder), files);
    EXPECT_EQ(metadata_dump(photo), dump);
  }
  FileCatalog again(catalog_path, dir_ / "thumbnails");
  EXPECT_EQ(again.value("SELECT title || ',' || dirty FROM photos"), "Read-only test,1");
}

// A photo on a full disk: the save names that disk instead of ExifTool's "Error writing output
// file", writes nothing, and the edit stays pending until there is room again.
TEST_F(SaveLimitsTest, AFullPhotoDiskIsNamed) {
  testing::ScratchMount disk("2m");
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  const fs::path folder = disk / "photos";
  fs::create_directories(folder);
  const fs::path photo = testing::copy_fixture("Canon.jpg", folder);
  FileCatalog catalog(dir_ / "catalog.sqlite", dir_ / "thumbnails");
  catalog.import(shell_, folder);
  const int64_t id = catalog.id_of(photo);
  const std::vector<std::string> dump = metadata_dump(photo);
  disk.fill();
  const std::string expected = "No space left on device: the disk at " +
                               fs::canonical(disk.path()).string() + " is full";
  for (const char* mode : {"direct", "sidecar"}) {
    SCOPED_TRACE(mode);
    set_write_mode(catalog.state(), mode);
    edit_photo_field_inner(catalog.state(), id, "title", std::string("Full disk ") + mode);
    const nlohmann::ordered_json result = save_photos(catalog.state(), {id});
    ASSERT_EQ(result["failures"].size(), 1u) << result.dump();
    EXPECT_EQ(result["failures"][0]["error"], expected);
    EXPECT_EQ(metadata_dump(photo), dump);
    EXPECT_FALSE(fs::exists(folder / "Canon.xmp"));
    EXPECT_EQ(catalog.value("SELECT dirty FROM photos"), "1");
  }
  fs::remove(disk / "filler");
  EXPECT_EQ(save_photos(catalog.state(), {id}).dump(), R"({"updated":1,"failures":[],"warnings":[]})");
  EXPECT_EQ(read_metadata((folder / "Canon.xmp").string(), true).data.title, "Full disk sidecar");
}

// The catalog's own disk full: edits and saves answer a clear message naming that disk, no file
// is written, and nothing the user did is lost; once there is room the save goes through.
TEST_F(SaveLimitsTest, AFullCatalogDiskLosesNothing) {
  testing::ScratchMount disk("1m");
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  const fs::path folder = dir_ / "photos";
  fs::create_directories(folder);
  const fs::path photo = testing::copy_fixture("Canon.jpg", folder);
  FileCatalog catalog(disk / "catalog.sqlite", dir_ / "thumbnails");
  catalog.import(shell_, folder);
  const int64_t id = catalog.id_of(photo);
  set_write_mode(catalog.state(), "direct");
  edit_photo_field_inner(catalog.state(), id, "title", "Kept");
  const std::vector<std::string> dump = metadata_dump(photo);
  const auto files = files_of(folder);
  disk.fill();

  const std::string expected = "The catalog couldn't record this: no space left on device at " +
                               fs::canonical(disk.path()).string() + " (" +
                               (disk / "catalog.sqlite").string() + "). Nothing was changed in it.";
  EXPECT_EQ(testing::error_message([&] { save_photos(catalog.state(), {id}); }), expected);
  EXPECT_EQ(testing::error_message([&] { batch_edit_field(catalog.state(), {id}, "caption", "Lost?"); }),
            expected);
  EXPECT_EQ(testing::error_message([&] { edit_photo_field_inner(catalog.state(), id, "rating", "5"); }),
            expected);
  EXPECT_EQ(files_of(folder), files);
  EXPECT_EQ(metadata_dump(photo), dump);

  fs::remove(disk / "filler");
  EXPECT_EQ(catalog.value("SELECT title || ',' || dirty || ',' || COALESCE(caption, '-') FROM photos"),
            "Kept,1,-");
  EXPECT_EQ(save_photos(catalog.state(), {id}).dump(), R"({"updated":1,"failures":[],"warnings":[]})");
  // The saved title is what a rescan and exiv2 read.
  const std::string folder_id = catalog.value("SELECT folder_id FROM photos");
  rescan_folder(shell_, catalog.state(), std::stoll(folder_id));
  EXPECT_EQ(catalog.value("SELECT title || ',' || dirty FROM photos"), "Kept,0");
  EXPECT_EQ(run_process("exiv2", {"-q", "-K", "Xmp.dc.title", "-Pv", photo.string()}).stdout_bytes,
            "lang=\"x-default\" Kept\n");
}

// A request to stop while many photos are saved ends the save between two photos: each photo is
// either saved (its sidecar written, nothing pending) or untouched and still pending.
TEST_F(SaveLimitsTest, AStopEndsALongSaveBetweenPhotos) {
  const fs::path folder = dir_ / "photos";
  fs::create_directories(folder);
  const fs::path source = testing::copy_fixture("Canon.jpg", dir_.path());
  constexpr int kCount = 120;
  for (int i = 0; i < kCount; ++i) fs::copy_file(source, folder / ("p" + std::to_string(i) + ".jpg"));
  FileCatalog catalog(dir_ / "catalog.sqlite", dir_ / "thumbnails");
  catalog.import(shell_, folder);
  std::vector<int64_t> ids;
  for (int i = 0; i < kCount; ++i) ids.push_back(catalog.id_of(folder / ("p" + std::to_string(i) + ".jpg")));
  batch_edit_field(catalog.state(), ids, "title", "Stopped");

  nlohmann::ordered_json result;
  std::atomic<bool> done{false};
  std::thread save([&] {
    result = save_photos(catalog.state(), ids);
    done = true;
  });
  while (!done && !fs::exists(folder / "p0.xmp")) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  request_quit();
  save.join();

  const int64_t saved = result["updated"];
  EXPECT_TRUE(result["failures"].empty()) << result.dump();
  EXPECT_GT(saved, 0);
  EXPECT_LT(saved, kCount);
  EXPECT_EQ(result["stopped"], "Phorvex is quitting: the save stopped after " + std::to_string(saved) + " of " +
                                   std::to_string(kCount) + " photos");
  int sidecars = 0;
  for (int i = 0; i < kCount; ++i) {
    const bool written = fs::exists(folder / ("p" + std::to_string(i) + ".xmp"));
    sidecars += written;
    EXPECT_EQ(catalog.value("SELECT dirty FROM photos WHERE id = " + std::to_string(ids[i])),
              written ? "0" : "1")
        << i;
  }
  EXPECT_EQ(sidecars, saved);
}

// The catalog's disk fills in the middle of a long save: every photo whose sidecar was written is
// answered as written, the others fail unwritten with their edits pending, and once there is room
// the next save records them all: nothing refused, nothing lost.
TEST_F(SaveLimitsTest, ACatalogDiskFillingDuringASaveAnswersThePhotosWritten) {
  testing::ScratchMount disk("16m");
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  const fs::path folder = dir_ / "photos";
  fs::create_directories(folder);
  const fs::path source = testing::copy_fixture("Canon.jpg", dir_.path());
  constexpr int kCount = 150;
  auto photo = [&](int i) { return folder / ("p" + std::to_string(i) + ".jpg"); };
  for (int i = 0; i < kCount; ++i) fs::copy_file(source, photo(i));
  FileCatalog catalog(disk / "catalog.sqlite", dir_ / "thumbnails");
  catalog.import(shell_, folder);
  std::vector<int64_t> ids;
  for (int i = 0; i < kCount; ++i) ids.push_back(catalog.id_of(photo(i)));
  batch_edit_field(catalog.state(), ids, "title", "Kept");

  nlohmann::ordered_json result;
  std::atomic<bool> done{false};
  std::thread save([&] {
    result = save_photos(catalog.state(), ids);
    done = true;
  });
  while (!done && !fs::exists(folder / "p3.xmp")) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  disk.fill();
  save.join();

  std::set<int64_t> failed;
  for (const auto& f : result["failures"]) failed.insert(f["photoId"].get<int64_t>());
  EXPECT_EQ(result["updated"].get<size_t>() + failed.size(), static_cast<size_t>(kCount)) << result.dump();
  for (int i = 0; i < kCount; ++i) {
    const bool written = fs::exists(folder / ("p" + std::to_string(i) + ".xmp"));
    EXPECT_EQ(!failed.count(ids[i]), written) << i << " " << result.dump();
    if (written) {
      EXPECT_EQ(read_metadata(photo(i).string(), false).data.title, "Kept") << i;
    }
  }

  fs::remove(disk / "filler");
  const nlohmann::ordered_json again = save_all_dirty(catalog.state());
  EXPECT_EQ(again["failures"].size(), 0u) << again.dump();
  EXPECT_EQ(catalog.value("SELECT COUNT(*) FROM photos WHERE dirty = 0 AND title = 'Kept'"), std::to_string(kCount));
  EXPECT_EQ(catalog.value("SELECT COUNT(*) FROM photo_save_intents"), "0");
  for (int i = 0; i < kCount; ++i) {
    EXPECT_EQ(read_metadata(photo(i).string(), false).data.title, "Kept") << i;
  }
}

// In direct mode, a TIFF keeps its EXIF outside any 64 KB block and takes a 40 KB caption, and
// a photo whose name leaves ExifTool no room for its temporary name saves all the same: the
// written file holds the caption for ExifTool, exiv2 and a rescan, and nothing else changed.
TEST_F(SaveLimitsTest, ATiffTakesALongCaptionAndALongNameSavesInDirectMode) {
  std::string cjk_name;
  for (int i = 0; i < 81; ++i) cjk_name += "写";  // three bytes each
  cjk_name += "真.jpg";
  ASSERT_EQ(cjk_name.size(), 250u);
  struct Case {
    const char* fixture;
    std::string name;
    std::string caption;
  };
  const Case cases[] = {
      {"ExifTool.tif", "ExifTool.tif", std::string(40 * 1024, 'c')},
      {"Canon.jpg", cjk_name, "長い名前の写真"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const fs::path folder = dir_ / ("limits" + std::to_string(++n));
    fs::create_directories(folder);
    const fs::path photo = folder / c.name;
    fs::copy_file(testing::fixtures_dir() / c.fixture, photo);
    FileCatalog catalog(dir_ / ("catalog" + std::to_string(n) + ".sqlite"), dir_ / "thumbnails");
    catalog.import(shell_, folder);
    const int64_t id = catalog.id_of(photo);
    set_write_mode(catalog.state(), "direct");
    edit_photo_field_inner(catalog.state(), id, "caption", c.caption);
    const std::vector<std::string> before = metadata_dump(photo);

    // (A caption longer than IPTC's field may carry a warning that IPTC holds only part of it.)
    const nlohmann::ordered_json answer = save_photos(catalog.state(), {id});
    EXPECT_EQ(answer["updated"], 1) << answer.dump().substr(0, 500);
    EXPECT_TRUE(answer["failures"].empty()) << answer.dump().substr(0, 500);
    // Only the caption's tags changed (with the IPTC block's UTF-8 marker, and the image data's
    // place in a TIFF that grew), and the folder holds the photo (and its backup, where a name
    // leaves room for one), no temporary file.
    for (const std::string& line : testing::dump_changes(before, metadata_dump(photo))) {
      const std::string tag = testing::dump_tag(line.substr(2));
      EXPECT_TRUE(tag == "ImageDescription" || tag == "Description" || tag == "Caption-Abstract" ||
                  tag == "XPComment" || tag == "CurrentIPTCDigest" || tag == "CodedCharacterSet" ||
                  tag == "EnvelopeRecordVersion" || tag == "StripOffsets")
          << line.substr(0, 200);
    }
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == c.name || name == c.name + "_original") << name;
    }
    EXPECT_EQ(run_process("exiv2", {"-q", "-K", "Exif.Image.ImageDescription", "-Pv", photo.string()}).stdout_bytes,
              c.caption + "\n");
    rescan_folder(shell_, catalog.state(), std::stoll(catalog.value("SELECT folder_id FROM photos")));
    EXPECT_EQ(catalog.value("SELECT dirty FROM photos"), "0");
    EXPECT_EQ(catalog.value("SELECT caption FROM photos"), c.caption);
  }
}

}  // namespace
}  // namespace phorvex
