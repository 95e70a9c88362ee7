// Saves of imported camera files, checked against whole metadata dumps: a save writes what the
// user changed and nothing else, refuses a file that changed on disk, and never writes one file
// from two processes.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "app/platform/process_runner.h"

#include "app/platform/fake_shell.h"
#include "app/src/catalog/photo.h"
#include "app/src/editing/discard_photos.h"
#include "app/src/editing/disk_stamps.h"
#include "app/src/editing/field_edit.h"
#include "app/src/editing/save_photos.h"
#include "app/src/catalog/write_mode.h"
#include "app/src/import/import_folder.h"
#include "app/src/import/rescan.h"
#include "app/src/keywords/keywords.h"
#include "tests/catalog_fixture.h"
#include "tests/exiftool_testing.h"
#include "tests/imported_catalog_test.h"
#include "tests/metadata_dump.h"

namespace phorvex {
namespace {

namespace fs = std::filesystem;
using testing::dump_changes;
using testing::metadata_dump;

const char* const kCameraFiles[] = {"XMP.jpg",     "ExifTool.jpg",  "Canon1DmkIII.jpg",
                                    "Nikon.jpg",   "Pentax.jpg",    "OlympusE1.jpg",
                                    "GPS.jpg",     "IPTC.jpg"};

class SaveImportedFilesTest : public testing::ImportedCatalogTest {
 protected:
  void import(const fs::path& folder) {
    nlohmann::ordered_json answer = import_folder(shell_, state_, folder.string());
    ASSERT_EQ(answer["failed"], 0) << answer.dump();
  }
  std::vector<Photo> photos() {
    return state_.db.with([&](Db& db) {
      std::vector<Photo> all;
      Statement stmt = db.prepare("SELECT id FROM photos ORDER BY id");
      while (stmt.step()) all.push_back(load_photo(db, stmt.get_int64(0)));
      return all;
    });
  }
  void set_keywords(int64_t id, const std::vector<std::string>& keywords) {
    state_.db.with([&](Db& db) { set_photo_keywords_inner(db, id, keywords); });
  }
  int64_t dirty_count() {
    return state_.db.with([&](Db& db) {
      Statement stmt = db.prepare("SELECT COUNT(*) FROM photos WHERE dirty = 1");
      return query_row(stmt, [](Statement& row) { return row.get_int64(0); });
    });
  }

};

// A rating set on an imported photo and saved changes the rating tags and nothing else: keywords,
// maker notes, credits, dates and lens data stay exactly as the camera wrote them. In sidecar mode
// the photo is untouched and its new sidecar holds the rating and nothing else.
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
      EXPECT_EQ(save_all_dirty(state_).dump(), R"({"updated":1,"failures":[],"warnings":[]})");
      EXPECT_EQ(dirty_count(), 0);

      std::vector<std::string> changes;
      if (std::string(mode) == "direct") {
        changes = dump_changes(before, metadata_dump(photo));
      } else {
        // The photo is untouched, and its new sidecar holds the rating alone (beside the lines
        // every XMP file has).
        EXPECT_EQ(metadata_dump(photo), before);
        for (const std::string& line : metadata_dump(side)) {
          if (!line.starts_with("[File]") && !line.starts_with("[ExifTool]")) changes.push_back("+ " + line);
        }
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
  EXPECT_EQ(save_all_dirty(state_).dump(), R"({"updated":0,"failures":[],"warnings":[]})");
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
                                                      {"error", photo_changed_message(canon.string())}}}},
                                                    {"warnings", nlohmann::ordered_json::array()}})
                               .dump());
  EXPECT_EQ(testing::read_file(canon), nikon);
  EXPECT_FALSE(fs::exists(canon.string() + "_original"));
  EXPECT_EQ(dirty_count(), 1);
  // Read again (a discard), the photo describes the new file and saves into it.
  discard_photo(state_, replaced);
  edit_photo_field_inner(state_, replaced, "rating", "1");
  EXPECT_EQ(save_photos(state_, {replaced}).dump(), R"({"updated":1,"failures":[],"warnings":[]})");

  edit_photo_field_inner(state_, other, "rating", "4");
  EXPECT_EQ(save_photos(state_, {other}).dump(), R"({"updated":1,"failures":[],"warnings":[]})");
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

// The tags of the cleared fields as ExifTool and exiv2 list them.
const std::set<std::string> kClearedTags = {
    "Title", "ObjectName", "Description", "Caption-Abstract", "ImageDescription", "DateTimeOriginal",
    "CreateDate", "ModifyDate", "DateCreated", "TimeCreated", "Copyright", "CopyrightNotice", "Rights",
    "Keywords", "Subject", "HierarchicalSubject"};
const std::set<std::string> kClearedExiv2Keys = {
    "Exif.Image.ImageDescription", "Exif.Image.DateTime", "Exif.Image.Copyright",
    "Exif.Photo.DateTimeOriginal", "Exif.Photo.DateTimeDigitized", "Iptc.Application2.ObjectName",
    "Iptc.Application2.Caption", "Iptc.Application2.DateCreated", "Iptc.Application2.TimeCreated",
    "Iptc.Application2.Copyright", "Iptc.Application2.Keywords", "Xmp.dc.title", "Xmp.dc.description",
    "Xmp.dc.rights", "Xmp.dc.subject", "Xmp.photoshop.DateCreated", "Xmp.xmp.CreateDate",
    "Xmp.xmp.ModifyDate", "Xmp.lr.hierarchicalSubject"};

std::vector<std::string> exiftool_finds(const fs::path& file) {
  std::vector<std::string> found;
  for (const std::string& line : metadata_dump(file)) {
    if (kClearedTags.count(testing::dump_tag(line))) found.push_back(line);
  }
  return found;
}

std::vector<std::string> exiv2_finds(const fs::path& file) {
  ProcessOutput out = run_process("exiv2", {"-q", "-pa", file.string()});
  std::vector<std::string> found;
  std::istringstream lines(out.stdout_bytes);
  std::string line;
  while (std::getline(lines, line)) {
    if (kClearedExiv2Keys.count(testing::dump_tag("[x] " + line))) found.push_back(line);
  }
  return found;
}

// Title, caption, date, copyright and keywords cleared and saved stay cleared: after a rescan the
// library shows none of them, and in direct mode neither ExifTool nor exiv2 finds any of their
// tags in the file. Where a clear can't hold (a copy ExifTool can't remove; in a sidecar, a photo
// date that shows through), the photo's save fails naming the field and the edit stays pending.
TEST_F(SaveImportedFilesTest, ClearedFieldsStayClearedOrTheSaveNamesThem) {
  struct Case {
    const char* mode;
    const char* name;
    const char* failure;  // the failure's text, or nullptr when the save succeeds
  };
  const Case cases[] = {
      {"direct", "IPTC.jpg", nullptr},
      {"direct", "Canon.jpg", nullptr},
      // Its JSON and CIFF blocks hold a title, a copyright and a date that ExifTool only reads.
      {"direct", "ExifTool.jpg", "Copyright, Date taken, Title couldn't be cleared: the file keeps a copy that "
                                 "ExifTool can't remove"},
      {"sidecar", "IPTC.jpg", "Date taken can't be cleared in the sidecar: the photo's own value would show "
                              "again (direct mode can clear it from the photo)"},
      {"sidecar", "Canon.jpg", "Date taken can't be cleared in the sidecar: the photo's own value would show "
                               "again (direct mode can clear it from the photo)"},
      {"sidecar", "ExifTool.jpg", "Date taken can't be cleared in the sidecar: the photo's own value would "
                                  "show again (direct mode can clear it from the photo)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + c.name);
    const fs::path folder = dir_ / c.mode / fs::path(c.name).stem();
    fs::create_directories(folder);
    const fs::path file = testing::copy_fixture(c.name, folder);
    set_write_mode(state_, c.mode);
    import(folder);
    const int64_t id = id_of(file);
    for (const char* field : {"title", "caption", "dateTaken", "copyright"}) {
      edit_photo_field_inner(state_, id, field, "");
    }
    set_keywords(id, {});

    const nlohmann::ordered_json result = save_photos(state_, {id});
    if (c.failure) {
      EXPECT_EQ(result["updated"], 0);
      EXPECT_EQ(result["failures"][0]["error"].get<std::string>(), c.failure);
      EXPECT_TRUE(photo(id).dirty);
      continue;
    }
    EXPECT_EQ(result.dump(), R"({"updated":1,"failures":[],"warnings":[]})");
    rescan_folder(shell_, state_, folder_id(folder));
    const Photo after = photo(id);
    EXPECT_FALSE(after.title || after.caption || after.date_taken || after.copyright) << after.title.value_or("")
        << after.caption.value_or("") << after.date_taken.value_or("") << after.copyright.value_or("");
    EXPECT_EQ(after.keywords, std::vector<std::string>{});
    EXPECT_EQ(exiftool_finds(file), std::vector<std::string>{});
    EXPECT_EQ(exiv2_finds(file), std::vector<std::string>{});
  }
}

// Text fields cleared in sidecar mode are written empty into the sidecar and stay cleared through
// a rescan, although the photo itself still holds them.
TEST_F(SaveImportedFilesTest, TextFieldsClearedInASidecarStayCleared) {
  set_write_mode(state_, "sidecar");
  const fs::path file = testing::copy_fixture("IPTC.jpg", dir_.path());
  const std::vector<std::string> before = metadata_dump(file);
  import(dir_.path());
  const int64_t id = id_of(file);
  ASSERT_TRUE(photo(id).title && photo(id).caption && photo(id).copyright && photo(id).artist);
  for (const char* field : {"title", "caption", "copyright", "artist"}) edit_photo_field_inner(state_, id, field, "");
  set_keywords(id, {});
  EXPECT_EQ(save_photos(state_, {id}).dump(), R"({"updated":1,"failures":[],"warnings":[]})");

  rescan_folder(shell_, state_, folder_id(dir_.path()));
  const Photo after = photo(id);
  EXPECT_FALSE(after.title || after.caption || after.copyright || after.artist);
  EXPECT_EQ(after.keywords, std::vector<std::string>{});
  EXPECT_FALSE(after.dirty);
  EXPECT_EQ(metadata_dump(file), before);
}

// Removing one keyword from IPTC.jpg leaves no trace of it in its IPTC or XMP; the file's other
// keywords keep their place and spelling, and the file gains nothing but its subject list.
TEST_F(SaveImportedFilesTest, ARemovedKeywordLeavesNoTraceInIptcOrXmp) {
  set_write_mode(state_, "direct");
  const fs::path file = testing::copy_fixture("IPTC.jpg", dir_.path());
  const std::vector<std::string> before = metadata_dump(file);
  import(dir_.path());
  const int64_t id = id_of(file);
  ASSERT_EQ(photo(id).keywords, (std::vector<std::string>{"ExifTool", "IPTC", "Test"}));
  set_keywords(id, {"ExifTool", "IPTC"});
  EXPECT_EQ(save_photos(state_, {id}).dump(), R"({"updated":1,"failures":[],"warnings":[]})");

  std::vector<std::string> changes;
  for (const std::string& line : dump_changes(before, metadata_dump(file))) {
    if (testing::dump_tag(line.substr(2)) != "CurrentIPTCDigest") changes.push_back(line);
  }
  EXPECT_EQ(changes, (std::vector<std::string>{
                         "- [IPTC]          Keywords                        : ExifTool, Test, IPTC",
                         "+ [IPTC]          Keywords                        : ExifTool, IPTC",
                         "+ [XMP-dc]        Subject                         : ExifTool, IPTC"}));
  std::istringstream exiv2(run_process("exiv2", {"-q", "-pa", file.string()}).stdout_bytes);
  for (std::string line; std::getline(exiv2, line);) {
    if (line.starts_with("Iptc.Application2.Keywords") || line.starts_with("Xmp.dc.subject")) {
      EXPECT_EQ(line.find("Test"), std::string::npos) << line;
    }
  }
  rescan_folder(shell_, state_, folder_id(dir_.path()));
  EXPECT_EQ(photo(id).keywords, (std::vector<std::string>{"ExifTool", "IPTC"}));
}

// A file that spells a keyword its own way ("tokyo", while the library knows "Tokyo") keeps its
// spelling when another keyword is added.
TEST_F(SaveImportedFilesTest, AFilesOwnKeywordSpellingSurvivesAddingAnother) {
  set_write_mode(state_, "direct");
  const fs::path first = dir_ / "a.jpg", second = dir_ / "b.jpg";
  fs::copy_file(testing::fixtures_dir() / "Canon.jpg", first);
  fs::copy_file(testing::fixtures_dir() / "Canon.jpg", second);
  ASSERT_TRUE(exiftool_command_inner().arg("-overwrite_original").arg("-XMP-dc:Subject=Tokyo")
                  .arg(first.string()).output().success());
  ASSERT_TRUE(exiftool_command_inner().arg("-overwrite_original").arg("-XMP-dc:Subject=tokyo")
                  .arg("-XMP-dc:Subject=night").arg(second.string()).output().success());
  import(dir_.path());
  const int64_t id = id_of(second);
  std::vector<std::string> keywords = photo(id).keywords;
  keywords.push_back("Rain");
  set_keywords(id, keywords);
  EXPECT_EQ(save_photos(state_, {id}).dump(), R"({"updated":1,"failures":[],"warnings":[]})");
  ProcessOutput subject = exiftool_command_inner().arg("-s3").arg("-XMP-dc:Subject").arg(second.string()).output();
  EXPECT_EQ(subject.stdout_bytes, "tokyo, night, Rain\n");
}

// Credits are read wherever the file holds them: a photo whose creator or copyright is only in
// XMP-dc:Creator, XMP-dc:Rights, IPTC By-line or IPTC CopyrightNotice shows it.
TEST_F(SaveImportedFilesTest, CreditsAreFoundInEveryTagThatHoldsThem) {
  struct Case {
    const char* file;
    const char* tag;
    const char* artist;
    const char* copyright;
  };
  const Case cases[] = {
      {"a.jpg", "-XMP-dc:Creator=Ada", "Ada", nullptr},
      {"b.jpg", "-XMP-dc:Rights=© Ada", nullptr, "© Ada"},
      {"c.jpg", "-IPTC:By-line=Bo", "Bo", nullptr},
      {"d.jpg", "-IPTC:CopyrightNotice=© Bo", nullptr, "© Bo"},
  };
  for (const Case& c : cases) {
    const fs::path file = dir_ / c.file;
    fs::copy_file(testing::fixtures_dir() / "Canon.jpg", file);
    ASSERT_TRUE(exiftool_command_inner().arg("-overwrite_original").arg(c.tag).arg(file.string())
                    .output().success());
  }
  import(dir_.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Photo p = photo(id_of(dir_ / c.file));
    EXPECT_EQ(p.artist, c.artist ? std::optional<std::string>(c.artist) : std::nullopt);
    EXPECT_EQ(p.copyright, c.copyright ? std::optional<std::string>(c.copyright) : std::nullopt);
  }
}

}  // namespace
}  // namespace phorvex
