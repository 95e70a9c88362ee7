#include <algorithm>
#include "app/src/editing/save_photos.h"

#include <gtest/gtest.h>

#include "app/src/editing/disk_stamps.h"
#include "app/src/editing/editing_test_support.h"
#include "app/src/editing/field_edit.h"
#include "app/src/exiftool/exiftool_command.h"
#include "app/src/exiftool/look_config.h"
#include "app/src/keywords/keywords.h"
#include "tests/exiftool_testing.h"

namespace phorvex {
namespace {

using Args = std::vector<std::string>;
using testing::add_test_photo;
using testing::copy_fixture;
using testing::exec_sql;
using testing::read_file;
using testing::sql_value;

// What ExifTool reads back from a file: one object of "Group:Tag" keys with raw values.
nlohmann::json read_back(const std::filesystem::path& file) {
  ProcessOutput out =
      exiftool_command_inner().arg("-j").arg("-G1").arg("-n").arg(file.string()).output();
  return nlohmann::json::parse(out.stdout_bytes).at(0);
}

// A save's ExifTool command as the log sees it: the configured command with the MWG module.
Args saving(Args tail) {
  Args args = {"-config", look_config_path()->string(), "-use", "MWG"};
  args.insert(args.end(), tail.begin(), tail.end());
  return args;
}

// The run that reads a file's keyword lists before keyword changes are written.
Args keyword_read(const std::string& file) {
  return saving({"-m", "-j", "-g", "-IPTC:CodedCharacterSet", "-XMP-dc:Subject", "-IPTC:Keywords", "-XMP-lr:HierarchicalSubject",
                 "-XMP-microsoft:LastKeywordXMP", "-XMP-microsoft:LastKeywordIPTC", "-EXIF:XPKeywords", file});
}

// The run that reads a written file or sidecar back whole.
Args whole_read(const std::string& file) {
  return {"-config", look_config_path()->string(), "-m", "-j", "-a", "-G0:1", "-n", "-u", "-EXIF:all", "-IPTC:all",
          "-XMP:all", "-Composite:ISO", file};
}

// The values of every tag whose "Group:Tag" key ends with `suffix`.
nlohmann::json tags_ending(const nlohmann::json& tags, const std::string& suffix) {
  nlohmann::json values = nlohmann::json::array();
  for (auto it = tags.begin(); it != tags.end(); ++it) {
    if (it.key().ends_with(suffix)) values.push_back(it.value());
  }
  return values;
}

class SavePhotosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::use_bundled_exiftool();
    photo_ = copy_fixture("Canon.jpg", dir_.path());
    side_ = dir_ / "Canon.xmp";
    id_ = add_test_photo(*state_, photo_);
  }
  void edit(const std::string& key, const std::string& value) {
    state_->db.with([&](Db& db) { apply_field_edit(db, id_, key, value); });
  }
  void set_keywords(const std::vector<std::string>& names) {
    state_->db.with([&](Db& db) { set_photo_keywords_inner(db, id_, names); });
  }
  SaveResult save(const std::vector<int64_t>& ids, WriteMode mode) {
    return state_->db.with([&](Db& db) { return save_photos_inner(db, ids, mode); });
  }
  std::string dirty() { return sql_value(*state_, "SELECT dirty FROM photos WHERE id = 1"); }

  testing::TempDir dir_;
  std::filesystem::path photo_, side_;
  std::unique_ptr<CatalogState> state_ = testing::make_test_catalog();
  int64_t id_ = 0;
  std::vector<std::unique_ptr<testing::TempDir>> dirs_;
};

// Emptying the keywords removes the file's own ones, each from the list that holds it, and the
// save reads the file back to make sure none returns.
TEST_F(SavePhotosTest, EmptiedKeywordsAreRemovedOneByOne) {
  ASSERT_TRUE(exiftool_command_inner().arg("-overwrite_original").arg("-XMP-dc:Subject=From file")
                  .arg("-IPTC:Keywords=From file").arg(photo_.string()).output().success());
  state_->db.with([&](Db& db) {
    write_photo_keywords(db, id_, {"From file"});  // as read from the file
    set_photo_keywords_inner(db, id_, {});
  });
  testing::ExifToolArgLog log;
  SaveResult result = save({id_}, WriteMode::kDirect);
  EXPECT_EQ(result.to_json().dump(), R"({"updated":1,"failures":[],"warnings":[]})");
  const std::vector<Args> calls = log.calls();
  ASSERT_GE(calls.size(), 3u);  // then the read-back
  EXPECT_EQ(calls[0], keyword_read(photo_.string()));
  EXPECT_EQ(calls[1], saving({"-XMP-dc:Subject-=From file", "-IPTC:Keywords-=From file", photo_.string()}));
  nlohmann::json tags = read_back(photo_);
  EXPECT_FALSE(tags.contains("XMP-dc:Subject") || tags.contains("IPTC:Keywords")) << tags;
  EXPECT_EQ(dirty(), "0");
}

TEST_F(SavePhotosTest, NothingPendingMeansNoRunInDirectMode) {
  edit("title", "Changed");
  edit("title", "");  // back to what the file holds (nothing)
  EXPECT_EQ(dirty(), "0");
  testing::ExifToolArgLog log;
  // Nothing to write: saved (nothing stays pending) but not counted as updated.
  EXPECT_EQ(save({id_}, WriteMode::kDirect).to_json().dump(), R"({"updated":0,"failures":[],"warnings":[]})");
  EXPECT_EQ(log.calls(), std::vector<Args>{});
}

TEST_F(SavePhotosTest, DirectModeRunsAndReadBack) {
  edit("lens", "EF 50mm");
  edit("focalLength", "50.0");
  edit("shutterSpeed", "1/250");
  edit("gpsLat", "-33.86882");
  edit("gpsLon", "-70.25");
  edit("title", "Harbour");
  set_keywords({"b", "A", "c"});
  const std::string p = photo_.string();
  {
    testing::ExifToolArgLog log;
    EXPECT_EQ(save({id_}, WriteMode::kDirect).updated, 1u);
    EXPECT_EQ(log.calls(),
              (std::vector<Args>{
                  keyword_read(p),
                  saving({"-LensModel=EF 50mm", "-FocalLength=50", "-ExposureTime=0.004",
                          "-GPSLatitude=-33.86882", "-GPSLatitudeRef=-33.86882", "-GPSLongitude=-70.25",
                          "-GPSLongitudeRef=-70.25", "-Title=Harbour", "-XMP-dc:Subject+=A",
                          "-XMP-dc:Subject+=b", "-XMP-dc:Subject+=c", p}),
                  whole_read(p)}));
  }
  EXPECT_EQ(dirty(), "0");
  nlohmann::json tags = read_back(photo_);
  EXPECT_EQ(tags["GPS:GPSLatitudeRef"], "S");
  EXPECT_EQ(tags["GPS:GPSLongitudeRef"], "W");
  EXPECT_DOUBLE_EQ(tags["Composite:GPSLatitude"].get<double>(), -33.86882);
  EXPECT_DOUBLE_EQ(tags["Composite:GPSLongitude"].get<double>(), -70.25);
  EXPECT_EQ(tags["XMP-dc:Title"], "Harbour");
  EXPECT_EQ(tags["XMP-dc:Subject"], nlohmann::json({"A", "b", "c"}));
  EXPECT_DOUBLE_EQ(tags["ExifIFD:ExposureTime"].get<double>(), 0.004);
  // ExifTool keeps the file as it was before the first write.
  EXPECT_TRUE(std::filesystem::exists(p + "_original"));
}

TEST_F(SavePhotosTest, SidecarModeWritesOnlyTheSidecar) {
  const std::string before = read_file(photo_);
  edit("gpsLat", "-12.5");
  edit("rating", "4");
  set_keywords({"Beach"});
  const std::string p = photo_.string(), s = side_.string();
  {
    testing::ExifToolArgLog log;
    EXPECT_EQ(save({id_}, WriteMode::kSidecar).updated, 1u);
    // The sidecar is made from the written tags alone, under a hidden name in its folder that
    // then takes the sidecar's name, so a write cut short leaves no partial sidecar; the photo's
    // keyword lists are read first, in case it holds keywords the new sidecar must keep showing.
    std::vector<Args> calls = log.calls();
    ASSERT_EQ(calls.size(), 3u);
    Args& written = calls[1];
    const auto out = std::find(written.begin(), written.end(), "-o");
    ASSERT_NE(out, written.end());
    ASSERT_NE(out + 1, written.end());
    const std::filesystem::path hidden(*(out + 1));
    EXPECT_EQ(hidden.parent_path(), side_.parent_path());
    EXPECT_TRUE(hidden.filename().string().starts_with(".phorvex-save-")) << hidden;
    EXPECT_EQ(hidden.extension(), ".xmp");
    *(out + 1) = s;
    EXPECT_EQ(calls, (std::vector<Args>{keyword_read(p),
                                        saving({"-o", s, "-XMP-exif:GPSLatitude=-12.5", "-XMP-xmp:Rating=4",
                                                "-XMP-dc:Subject+=Beach"}),
                                        whole_read(s)}));
    EXPECT_FALSE(std::filesystem::exists(hidden));
  }
  EXPECT_EQ(read_file(photo_), before);
  EXPECT_FALSE(std::filesystem::exists(s + "_original"));
  nlohmann::json tags = read_back(side_);
  EXPECT_DOUBLE_EQ(tags["XMP-exif:GPSLatitude"].get<double>(), -12.5);
  EXPECT_EQ(tags["XMP-xmp:Rating"], 4);
  EXPECT_EQ(tags["XMP-dc:Subject"], "Beach");

  // A second save finds the sidecar and creates nothing.
  edit("rating", "2");
  testing::ExifToolArgLog log;
  EXPECT_EQ(save({id_}, WriteMode::kSidecar).updated, 1u);
  EXPECT_EQ(log.calls(),
            (std::vector<Args>{saving({"-overwrite_original", "-XMP-xmp:Rating=2", s}), whole_read(s)}));
}

// A sidecar holds only what a save writes: with nothing pending none is made.
TEST_F(SavePhotosTest, NothingPendingMakesNoSidecar) {
  testing::ExifToolArgLog log;
  EXPECT_EQ(save({id_}, WriteMode::kSidecar).updated, 0u);
  EXPECT_EQ(log.calls(), std::vector<Args>{});
  EXPECT_FALSE(std::filesystem::exists(side_));
}

// A field the user emptied is removed from the file with every tag it is read from; in a sidecar
// it is written empty, so that the photo's own value doesn't show through. A field that was never
// read is left alone.
TEST_F(SavePhotosTest, ClearedFieldsAreRemovedOnSave) {
  for (WriteMode mode : {WriteMode::kDirect, WriteMode::kSidecar}) {
    const bool direct = mode == WriteMode::kDirect;
    const std::filesystem::path target = direct ? photo_ : side_;
    const Args head = direct ? Args{} : Args{"-overwrite_original"};
    auto with_head = [&](Args tail) {
      tail.insert(tail.begin(), head.begin(), head.end());
      tail.push_back(target.string());
      return saving(tail);
    };
    edit("title", "Old title");
    edit("artist", "Someone");
    ASSERT_EQ(save({id_}, mode).updated, 1u);
    ASSERT_EQ(read_back(target)["XMP-dc:Title"], "Old title");
    edit("title", "   ");
    {
      testing::ExifToolArgLog log;
      ASSERT_EQ(save({id_}, mode).updated, 1u);
      ASSERT_FALSE(log.calls().empty());  // then the read-back
      EXPECT_EQ(log.calls()[0], direct ? with_head({"-Title=", "-ObjectName=", "-XPTitle="})
                                       : with_head({"-Title=", "-ObjectName=", "-XPTitle=", "-XMP-dc:Title^="}));
    }
    if (direct) {
      EXPECT_FALSE(read_back(target).contains("XMP-dc:Title"));
    } else {
      EXPECT_EQ(read_back(target)["XMP-dc:Title"], "");
    }
    // Once saved, the clear is forgotten: the next save does not write it again.
    testing::ExifToolArgLog log;
    save({id_}, mode);
    EXPECT_EQ(log.calls(), std::vector<Args>{});
    exec_sql(*state_, "UPDATE photos SET artist = NULL");  // the next mode starts from nothing
  }
}

TEST_F(SavePhotosTest, ClearedPositionRemovesItsHemispheresInDirectMode) {
  exec_sql(*state_, "UPDATE photos SET gps_lat = 1.5, gps_lon = 2.5");  // as read from the file
  edit("gpsLat", "");
  edit("gpsLon", "");
  testing::ExifToolArgLog log;
  save({id_}, WriteMode::kDirect);
  EXPECT_EQ(log.calls().at(0), saving({"-GPSLatitude=", "-GPSLatitudeRef=", "-GPSLongitude=",
                                        "-GPSLongitudeRef=", photo_.string()}));
}

TEST_F(SavePhotosTest, FailuresKeepThePhotoDirty) {
  edit("title", "x");
  std::filesystem::remove(photo_);
  int64_t missing_row = 99;
  add_test_photo(*state_, dir_ / "unlisted.jpg");  // the list stays within the catalog
  testing::ExifToolArgLog log;
  SaveResult result = save({id_, missing_row}, WriteMode::kDirect);
  EXPECT_EQ(result.updated, 0u);
  ASSERT_EQ(result.failures.size(), 2u);
  EXPECT_EQ(result.failures[0].filename, "Canon.jpg");
  EXPECT_EQ(result.failures[0].error, photo_gone_message(photo_.string()));
  EXPECT_EQ(result.failures[1].filename, "photo #99");
  EXPECT_EQ(result.failures[1].error, "Photo not found");
  EXPECT_EQ(log.calls().size(), 0u);  // nothing runs for a photo that is gone
  EXPECT_EQ(dirty(), "1");
}

// ExifTool exits 0 but writes nothing when it refuses a value with a warning. (The value comes
// from the catalog as it stands; editing would have refused it.)
TEST_F(SavePhotosTest, RefusedValueIsAFailureNotASave) {
  exec_sql(*state_, "UPDATE photos SET aperture = -1, dirty = 1;"
                    "INSERT INTO photo_pending_edits (photo_id, field) VALUES (1, 'aperture')");
  SaveResult result = save({id_}, WriteMode::kDirect);
  ASSERT_EQ(result.failures.size(), 1u);
  EXPECT_EQ(result.failures[0].error,
            "ExifTool answered: Must be a positive number for ExifIFD:FNumber");
  EXPECT_EQ(dirty(), "1");
}

// The file's ISO field holds 16 bits, and ExifTool leaves a larger value out without a warning.
TEST_F(SavePhotosTest, IsoAboveTheFileFieldIsRefusedInDirectModeOnly) {
  edit("iso", "70000");
  edit("title", "Kept pending");
  {
    testing::ExifToolArgLog log;
    SaveResult result = save({id_}, WriteMode::kDirect);
    EXPECT_EQ(result.updated, 0u);
    ASSERT_EQ(result.failures.size(), 1u);
    EXPECT_EQ(result.failures[0].error,
              "ISO 70000 can't be written into the file: its ISO field holds at most 65535 "
              "(sidecar mode can)");
    EXPECT_EQ(log.calls(), std::vector<Args>{});  // nothing of the photo was written
    EXPECT_EQ(dirty(), "1");
  }
  EXPECT_EQ(read_back(photo_)["ExifIFD:ISO"], 100);

  EXPECT_EQ(save({id_}, WriteMode::kSidecar).to_json().dump(), R"({"updated":1,"failures":[],"warnings":[]})");
  EXPECT_EQ(dirty(), "0");
  EXPECT_EQ(read_back(side_)["XMP-exif:ISO"], 70000);

  // The sample's ISO, as a read shows it, is the camera's own reckoning in its maker notes; a
  // file whose read takes EXIF's takes the largest value the field holds.
  const std::filesystem::path nikon = copy_fixture("Nikon.jpg", dir_.path());
  const int64_t nikon_id = add_test_photo(*state_, nikon);
  state_->db.with([&](Db& db) { apply_field_edit(db, nikon_id, "iso", "65535"); });
  EXPECT_EQ(save({nikon_id}, WriteMode::kDirect).to_json().dump(), R"({"updated":1,"failures":[],"warnings":[]})");
  EXPECT_EQ(read_back(nikon)["ExifIFD:ISO"], 65535);
}

// A Canon's ISO, as a read shows it, is worked out of its maker notes, where no save writes: a
// direct save of another ISO is no "updated", and keeps the edit pending. (A photo imported with
// its whole record is refused before anything is written.)
TEST_F(SavePhotosTest, AnIsoReadFromTheMakerNotesIsRefusedInDirectMode) {
  edit("iso", "400");
  SaveResult result = save({id_}, WriteMode::kDirect);
  EXPECT_EQ(result.updated, 0u);
  ASSERT_EQ(result.failures.size(), 1u);
  EXPECT_EQ(result.failures[0].error,
            "ISO not saved: a read of the file takes it from the camera's maker notes, which a save doesn't "
            "change (sidecar mode can save it)");
  EXPECT_EQ(dirty(), "1");
}

// A "[minor]" warning about the file is not a refusal: nothing to change is still a success.
TEST_F(SavePhotosTest, MinorWarningsDoNotFailASave) {
  int64_t png = add_test_photo(*state_, copy_fixture("PNG.png", dir_.path()));
  state_->db.with([&](Db& db) { apply_field_edit(db, png, "rating", "3"); });
  SaveResult result = save({png}, WriteMode::kDirect);
  EXPECT_EQ(result.to_json().dump(), R"({"updated":1,"failures":[],"warnings":[]})");
}

TEST_F(SavePhotosTest, SaveAllDirtySavesOnlyDirtyPhotos) {
  int64_t clean = add_test_photo(*state_, dir_ / "missing.jpg");
  edit("rating", "3");
  testing::ExifToolArgLog log;
  nlohmann::ordered_json answer = save_all_dirty(*state_);
  EXPECT_EQ(answer.dump(), R"({"updated":1,"failures":[],"warnings":[]})");
  for (const auto& run : log.calls()) EXPECT_NE(run.back(), (dir_ / "missing.jpg").string());
  EXPECT_EQ(sql_value(*state_, "SELECT dirty FROM photos WHERE id = " + std::to_string(clean)), "0");
}

// Many photos are written at once; each file gets its own values and the result lists the
// failures in the photos' order.
TEST_F(SavePhotosTest, ManyPhotosEachGetTheirOwnValuesAndFailuresKeepTheirOrder) {
  std::vector<int64_t> ids;
  std::vector<std::filesystem::path> files;
  for (int i = 0; i < 12; ++i) {
    dirs_.push_back(std::make_unique<testing::TempDir>());
    testing::TempDir* dir = dirs_.back().get();
    files.push_back(copy_fixture("Canon.jpg", dir->path()));
    ids.push_back(add_test_photo(*state_, files.back()));
    state_->db.with([&](Db& db) {
      if (i == 4 || i == 9) {  // a value ExifTool refuses, alone: the photo isn't saved
        db.prepare("UPDATE photos SET aperture = -1, dirty = 1 WHERE id = ?1").bind(1, ids.back()).run();
        db.prepare("INSERT INTO photo_pending_edits (photo_id, field) VALUES (?1, 'aperture')")
            .bind(1, ids.back())
            .run();
        return;
      }
      apply_field_edit(db, ids.back(), "title", "Photo " + std::to_string(i));
      apply_field_edit(db, ids.back(), "focalLength", std::to_string(20 + i));
      set_photo_keywords_inner(db, ids.back(), {"k" + std::to_string(i)});
    });
  }
  SaveResult result = save(ids, WriteMode::kDirect);
  EXPECT_EQ(result.updated, 10u);
  ASSERT_EQ(result.failures.size(), 2u);
  EXPECT_EQ(result.failures[0].photo_id, ids[4]);
  EXPECT_EQ(result.failures[1].photo_id, ids[9]);
  EXPECT_EQ(result.failures[1].error,
            "ExifTool answered: Must be a positive number for ExifIFD:FNumber");
  for (int i = 0; i < 12; ++i) {
    if (i == 4 || i == 9) continue;
    nlohmann::json tags = read_back(files[i]);
    EXPECT_EQ(tags["XMP-dc:Title"], "Photo " + std::to_string(i));
    nlohmann::json lengths = tags_ending(tags, ":FocalLength");
    EXPECT_NE(std::find(lengths.begin(), lengths.end(), 20 + i), lengths.end()) << i << " " << lengths;
    EXPECT_EQ(tags["XMP-dc:Subject"], "k" + std::to_string(i));
    EXPECT_EQ(sql_value(*state_, "SELECT dirty FROM photos WHERE id = " + std::to_string(ids[i])), "0");
  }
  EXPECT_EQ(sql_value(*state_, "SELECT dirty FROM photos WHERE id = " + std::to_string(ids[4])), "1");
}

// Two photos sharing one sidecar are saved one after the other, so both edits end up in it.
TEST_F(SavePhotosTest, PhotosSharingASidecarAreSavedInTurn) {
  std::filesystem::path tif = copy_fixture("ExifTool.tif", dir_.path());
  std::filesystem::rename(tif, dir_ / "Canon.tif");
  int64_t twin = add_test_photo(*state_, dir_ / "Canon.tif");
  edit("title", "From the JPEG");
  state_->db.with([&](Db& db) { apply_field_edit(db, twin, "artist", "From the TIFF"); });
  SaveResult result = save({id_, twin}, WriteMode::kSidecar);
  EXPECT_EQ(result.to_json().dump(), R"({"updated":2,"failures":[],"warnings":[]})");
  nlohmann::json tags = read_back(side_);
  EXPECT_EQ(tags["XMP-dc:Title"], "From the JPEG");
  EXPECT_EQ(tags["XMP-dc:Creator"], "From the TIFF");
}

// A process that dies in the middle of a photo's write fails that photo; it is never saved.
TEST_F(SavePhotosTest, AWriteWhoseProcessDiesIsAFailure) {
  testing::TempDir bin;
  testing::write_exiftool_stand_in(bin.path() / "exiftool", "kill -9 $$");
  testing::ScopedEnv path("PATH", bin.path().string() + ":/usr/bin:/bin");
  BUNDLED_EXIFTOOL_PATH.reset_for_test();
  edit("rating", "4");
  SaveResult result = save({id_}, WriteMode::kDirect);
  ASSERT_EQ(result.failures.size(), 1u);
  EXPECT_EQ(result.failures[0].error,
            "failed to run exiftool: the exiftool process ended during the command (killed by signal 9)");
  EXPECT_EQ(dirty(), "1");
}

// Which tags a pending field is written to: a value to the field's tags (and to those the file
// holds besides), a clear to every tag the field is read from; in a sidecar the field's XMP tag,
// written empty for a cleared text so that the photo's value doesn't show through.
TEST(FieldArgumentsTest, AFieldIsWrittenToAllItsTags) {
  Photo photo;
  photo.title = "Harbour";
  photo.date_taken = "2020:01:02 03:04:05";
  photo.rating = 4;
  const ExifValue with_iptc = parse_exif_json(R"({"IPTC":{"ObjectName":"Old"},"EXIF":{"CreateDate":"x"}})");
  const ExifValue with_copies = parse_exif_json(
      R"({"EXIF":{"XPTitle":"Old","XPComment":"Old"},"XMP":{"DateTimeDigitized":"2019:01:01 00:00:00"}})");
  const ExifValue plain = parse_exif_json(R"({"EXIF":{"Make":"Canon"}})");
  struct Case {
    std::set<std::string> fields;
    WriteMode mode;
    const ExifValue* record;
    Args args;
  };
  const Case cases[] = {
      {{"title"}, WriteMode::kDirect, &with_iptc, {"-Title=Harbour", "-IPTC:ObjectName=Harbour"}},
      {{"title"}, WriteMode::kDirect, &plain, {"-Title=Harbour"}},
      {{"title"}, WriteMode::kDirect, &with_copies, {"-Title=Harbour", "-XPTitle=Harbour"}},
      {{"dateTaken"}, WriteMode::kDirect, &with_copies,
       {"-DateTimeOriginal=2020:01:02 03:04:05", "-XMP-exif:DateTimeDigitized=2020:01:02 03:04:05"}},
      {{"caption"}, WriteMode::kDirect, &with_copies,
       {"-Description=", "-Caption-Abstract=", "-ImageDescription=", "-XPComment="}},
      {{"dateTaken"}, WriteMode::kDirect, &with_iptc,
       {"-DateTimeOriginal=2020:01:02 03:04:05", "-CreateDate=2020:01:02 03:04:05"}},
      {{"dateTaken"}, WriteMode::kSidecar, &plain, {"-XMP-exif:DateTimeOriginal=2020:01:02 03:04:05"}},
      {{"copyright", "artist"}, WriteMode::kDirect, &plain,
       {"-Copyright=", "-CopyrightNotice=", "-Rights=", "-Creator=", "-Artist=", "-By-line=", "-XPAuthor="}},
      {{"caption"}, WriteMode::kSidecar, &plain,
       {"-Description=", "-Caption-Abstract=", "-ImageDescription=", "-XPComment=", "-XMP-dc:Description^="}},
      {{"rating"}, WriteMode::kSidecar, &plain, {"-XMP-xmp:Rating=4"}},
      {{"colorLabel"}, WriteMode::kDirect, &plain, {"-Label="}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(*c.fields.begin());
    EXPECT_EQ(field_arguments(photo, PendingEdits{c.fields, false}, c.mode, *c.record), c.args);
  }
}

}  // namespace
}  // namespace phorvex
