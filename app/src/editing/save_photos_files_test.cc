// Saves of imported camera files, checked against whole metadata dumps: a save writes what the
// user changed and nothing else, refuses a file that changed on disk, and never writes one file
// from two processes.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "app/platform/fake_shell.h"
#include "app/src/catalog/photo.h"
#include "app/src/editing/discard_photos.h"
#include "app/src/editing/field_edit.h"
#include "app/src/editing/save_photos.h"
#include "app/src/catalog/write_mode.h"
#include "app/src/import/import_folder.h"
#include "app/src/keywords/keywords.h"
#include "tests/catalog_fixture.h"
#include "tests/exiftool_testing.h"
#include "tests/metadata_dump.h"

namespace phorvex {
namespace {

namespace fs = std::filesystem;
using testing::dump_changes;
using testing::metadata_dump;

const char* const kCameraFiles[] = {"XMP.jpg",     "ExifTool.jpg",  "Canon1DmkIII.jpg",
                                    "Nikon.jpg",   "Pentax.jpg",    "OlympusE1.jpg",
                                    "GPS.jpg",     "IPTC.jpg"};

class SaveImportedFilesTest : public ::testing::Test {
 protected:
  SaveImportedFilesTest() : state_(dir_ / "thumbnails", testing::memory_catalog()) {
    testing::use_bundled_exiftool();
    fs::create_directories(dir_ / "thumbnails");
  }

  void import(const fs::path& folder) {
    nlohmann::ordered_json answer = import_folder(shell_, state_, folder.string());
    ASSERT_EQ(answer["failed"], 0) << answer.dump();
  }
  int64_t id_of(const fs::path& path) {
    return state_.db.with([&](Db& db) {
      Statement stmt = db.prepare("SELECT id FROM photos WHERE path = ?1");
      stmt.bind(1, path.string());
      return query_row(stmt, [](Statement& row) { return row.get_int64(0); });
    });
  }
  std::vector<Photo> photos() {
    return state_.db.with([&](Db& db) {
      std::vector<Photo> all;
      Statement stmt = db.prepare("SELECT id FROM photos ORDER BY id");
      while (stmt.step()) all.push_back(load_photo(db, stmt.get_int64(0)));
      return all;
    });
  }
  int64_t dirty_count() {
    return state_.db.with([&](Db& db) {
      Statement stmt = db.prepare("SELECT COUNT(*) FROM photos WHERE dirty = 1");
      return query_row(stmt, [](Statement& row) { return row.get_int64(0); });
    });
  }

  testing::TempDir dir_;
  FakeShell shell_;
  CatalogState state_;
};

// A rating set on an imported photo and saved changes the rating tags and nothing else: keywords,
// maker notes, credits, dates and lens data stay exactly as the camera wrote them. In sidecar mode
// the photo is untouched and its new sidecar equals a plain copy of its metadata but for the rating.
TEST_F(SaveImportedFilesTest, ARatingOnlySaveChangesOnlyTheRating) {
  for (const char* mode : {"direct", "sidecar"}) {
    for (const char* name : kCameraFiles) {
      SCOPED_TRACE(std::string(mode) + " " + name);
      const fs::path folder = dir_ / mode / fs::path(name).stem();
      fs::create_directories(folder);
      const fs::path photo = testing::copy_fixture(name, folder);
      const fs::path side = fs::path(photo).replace_extension("xmp");
      set_write_mode(state_, mode);
      import(folder);
      const std::vector<std::string> before = metadata_dump(photo);

      edit_photo_field_inner(state_, id_of(photo), "rating", "3");
      EXPECT_EQ(save_all_dirty(state_).dump(), R"({"updated":1,"failures":[]})");
      EXPECT_EQ(dirty_count(), 0);

      std::vector<std::string> changes;
      if (std::string(mode) == "direct") {
        changes = dump_changes(before, metadata_dump(photo));
      } else {
        EXPECT_EQ(metadata_dump(photo), before);
        const fs::path plain = dir_ / "plain" / fs::path(name).stem();
        fs::create_directories(plain);
        const fs::path copy = testing::copy_fixture(name, plain);
        const fs::path plain_side = fs::path(copy).replace_extension("xmp");
        ASSERT_TRUE(exiftool_command_inner().arg("-o").arg(plain_side.string()).arg(copy.string())
                        .output().success());
        changes = dump_changes(metadata_dump(plain_side), metadata_dump(side));
      }
      ASSERT_FALSE(changes.empty());
      for (const std::string& line : changes) {
        EXPECT_TRUE(line.starts_with("+ ") && testing::dump_tag(line.substr(2)) == "Rating" &&
                    line.ends_with(": 3"))
            << line;
      }
    }
  }
}

// Apply my copyright to all, then Undo as the page does it (each photo's former text sent back),
// then Save all: the photos are clean again and nothing is written.
TEST_F(SaveImportedFilesTest, ApplyingACopyrightAndUndoingItLeavesNothingToSave) {
  std::map<fs::path, std::vector<std::string>> dumps;
  for (const char* name : kCameraFiles) {
    const fs::path photo = testing::copy_fixture(name, dir_.path());
    dumps[photo] = metadata_dump(photo);
  }
  set_write_mode(state_, "direct");
  import(dir_.path());
  std::vector<int64_t> ids;
  std::map<std::string, std::vector<int64_t>> former;
  for (const Photo& photo : photos()) {
    ids.push_back(photo.id);
    former[photo.copyright.value_or("")].push_back(photo.id);
  }
  EXPECT_EQ(batch_edit_field(state_, ids, "copyright", "© 2024 Me").dump(),
            R"({"updated":8,"failed":0})");
  EXPECT_EQ(dirty_count(), 8);
  for (const auto& [text, group] : former) batch_edit_field(state_, group, "copyright", text);
  EXPECT_EQ(dirty_count(), 0);

  testing::ExifToolArgLog log;
  EXPECT_EQ(save_all_dirty(state_).dump(), R"({"updated":0,"failures":[]})");
  EXPECT_EQ(log.calls(), std::vector<std::vector<std::string>>{});
  for (const auto& [photo, dump] : dumps) EXPECT_EQ(metadata_dump(photo), dump) << photo;
}

// A file replaced after the import is not written in direct mode: the save fails with words that
// say so, the file keeps its bytes and the photo stays pending. A file the save itself wrote is
// saved again without complaint.
TEST_F(SaveImportedFilesTest, AFileChangedOnDiskIsRefusedInDirectMode) {
  set_write_mode(state_, "direct");
  const fs::path canon = testing::copy_fixture("Canon.jpg", dir_.path());
  const fs::path kept = testing::copy_fixture("ExifTool.jpg", dir_.path());
  import(dir_.path());
  fs::copy_file(testing::fixtures_dir() / "Nikon.jpg", canon, fs::copy_options::overwrite_existing);
  const std::string nikon = testing::read_file(canon);
  const int64_t replaced = id_of(canon), other = id_of(kept);

  batch_edit_field(state_, {replaced, other}, "rating", "2");
  nlohmann::ordered_json result = save_photos(state_, {replaced, other});
  EXPECT_EQ(result.dump(), nlohmann::ordered_json({{"updated", 1},
                                                   {"failures",
                                                    {{{"photoId", replaced},
                                                      {"filename", "Canon.jpg"},
                                                      {"error", kChangedOnDiskMessage}}}}})
                               .dump());
  EXPECT_EQ(testing::read_file(canon), nikon);
  EXPECT_FALSE(fs::exists(canon.string() + "_original"));
  EXPECT_EQ(dirty_count(), 1);
  // Read again (a discard), the photo describes the new file and saves into it.
  discard_photo(state_, replaced);
  edit_photo_field_inner(state_, replaced, "rating", "1");
  EXPECT_EQ(save_photos(state_, {replaced}).dump(), R"({"updated":1,"failures":[]})");

  edit_photo_field_inner(state_, other, "rating", "4");
  EXPECT_EQ(save_photos(state_, {other}).dump(), R"({"updated":1,"failures":[]})");
  ProcessOutput rating = exiftool_command_inner().arg("-s3").arg("-XMP-xmp:Rating").arg(kept.string()).output();
  EXPECT_EQ(rating.stdout_bytes, "4\n");
}

// One folder imported through a link and by its real path: every save reaches each file from one
// process at a time, so after five saves every file is there and holds the edit.
TEST_F(SaveImportedFilesTest, AFolderImportedTwiceThroughALinkKeepsEveryFile) {
  set_write_mode(state_, "direct");
  const fs::path real = dir_ / "real";
  fs::create_directories(real);
  std::vector<fs::path> files;
  for (const char* name : {"p1.jpg", "p2.jpg", "p3.jpg"}) {
    files.push_back(real / name);
    fs::copy_file(testing::fixtures_dir() / "Canon.jpg", files.back());
  }
  fs::create_directory_symlink(real, dir_ / "link");
  import(dir_ / "link");
  import(real);
  ASSERT_EQ(photos().size(), 6u);
  // Each file's two rows side by side, so their writes would run at once.
  std::vector<int64_t> ids;
  for (const fs::path& file : files) {
    ids.push_back(id_of(dir_ / "link" / file.filename()));
    ids.push_back(id_of(file));
  }

  for (int round = 1; round <= 5; ++round) {
    batch_edit_field(state_, ids, "title", "Round " + std::to_string(round));
    state_.db.with([&](Db& db) {
      set_keywords_for_photos_inner(db, ids, {"Round " + std::to_string(round)});
    });
    save_photos(state_, ids);
    for (const fs::path& file : files) {
      ASSERT_TRUE(fs::exists(file)) << file << " round " << round;
      ProcessOutput title = exiftool_command_inner().arg("-s3").arg("-XMP-dc:Title").arg(file.string()).output();
      EXPECT_EQ(title.stdout_bytes, "Round " + std::to_string(round) + "\n") << file;
    }
  }
}

}  // namespace
}  // namespace phorvex
