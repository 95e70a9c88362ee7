#include "app/src/editing/export_photos.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>
#include <map>
#include <set>
#include <sstream>

#include "app/platform/process_runner.h"
#include "app/platform/user_messages.h"
#include "app/src/core/error.h"
#include "app/src/editing/editing_test_support.h"
#include "app/src/editing/export_copy.h"
#include "app/src/catalog/write_mode.h"
#include "app/src/exiftool/exiftool_command.h"
#include "app/src/images/image_decoder.h"
#include "app/src/images/png_codec.h"
#include "tests/exiftool_testing.h"
#include "tests/heic_testing.h"
#include "tests/metadata_dump.h"
#include "tests/mount_testing.h"
#include "tests/test_images.h"

namespace phorvex {
namespace {

using Args = std::vector<std::string>;
using testing::add_test_photo;
using testing::copy_fixture;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Every tag name ExifTool finds in a file (with its group), as one JSON object.
nlohmann::json tags_of(const std::filesystem::path& file) {
  ProcessOutput out = exiftool_command_inner().arg("-j").arg("-G1").arg(file.string()).output();
  return nlohmann::json::parse(out.stdout_bytes).at(0);
}

// The names in a folder.
std::set<std::string> entries(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

bool has_gps(const nlohmann::json& tags) {
  for (const auto& [key, value] : tags.items()) {
    if (key.find("GPS") != std::string::npos) return true;
  }
  return false;
}

class ExportPhotosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::use_bundled_exiftool();
    std::filesystem::create_directories(lib_ / "a");
    std::filesystem::create_directories(lib_ / "b");
  }
  int64_t add(const std::string& fixture, const std::string& sub, const std::string& name) {
    auto path = lib_ / sub / name;
    std::filesystem::copy_file(testing::fixtures_dir() / fixture, path);
    std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    return add_test_photo(*state_, path);
  }
  nlohmann::ordered_json run(const std::vector<int64_t>& ids, StripOptionsInput strip = {}) {
    return export_photos(*state_, ids, out_.path().string(), strip);
  }

  testing::ScopedHome home_;  // the work folder is in the app data folder
  TempDir lib_, out_;
  std::unique_ptr<CatalogState> state_ = testing::make_test_catalog();
};

TEST_F(ExportPhotosTest, CollidingNamesAreNumbered) {
  int64_t first = add("Canon.jpg", "a", "IMG_0001.JPG");
  int64_t second = add("Nikon.jpg", "b", "IMG_0001.JPG");
  add("Canon.jpg", "a", "unlisted.JPG");  // the list stays within the catalog
  write_file(out_ / "IMG_0001 (2).JPG", "someone else's");
  auto outcomes = run({first, second, 42});
  EXPECT_EQ(outcomes.dump(),
            "[{\"photoId\":1,\"ok\":true,\"exportedFilename\":\"IMG_0001.JPG\",\"error\":null},"
            "{\"photoId\":2,\"ok\":true,\"exportedFilename\":\"IMG_0001 (3).JPG\",\"error\":null},"
            "{\"photoId\":42,\"ok\":false,\"exportedFilename\":null,"
            "\"error\":\"Photo not found\"}]");
  EXPECT_EQ(read_file(out_ / "IMG_0001.JPG"), read_file(lib_ / "a" / "IMG_0001.JPG"));
  EXPECT_EQ(read_file(out_ / "IMG_0001 (3).JPG"), read_file(lib_ / "b" / "IMG_0001.JPG"));
  EXPECT_EQ(read_file(out_ / "IMG_0001 (2).JPG"), "someone else's");
}

// The numbered names end somewhere: a folder where the name and every numbered name is taken
// fails that copy with a sentence, and the next photo still gets its copy.
TEST_F(ExportPhotosTest, TheSearchForAFreeNameEnds) {
  int64_t crowded = add("Canon.jpg", "a", "IMG_0001.JPG");
  int64_t next = add("Nikon.jpg", "b", "IMG_0002.JPG");
  write_file(out_ / "IMG_0001.JPG", "taken");
  for (int n = 2; n <= kFreeNameTries; ++n) {
    write_file(out_ / ("IMG_0001 (" + std::to_string(n) + ").JPG"), "taken");
  }
  auto outcomes = run({crowded, next});
  ASSERT_EQ(outcomes.size(), 2u);
  EXPECT_EQ(outcomes[0]["error"], "couldn't copy file: " + no_free_name_message("IMG_0001.JPG", out_.path().string()));
  EXPECT_EQ(outcomes[1]["exportedFilename"], "IMG_0002.JPG");
  EXPECT_EQ(entries(out_.path()).size(), static_cast<size_t>(kFreeNameTries) + 1);
}

TEST_F(ExportPhotosTest, GpsStripLeavesNoPositionInTheCopy) {
  int64_t id = add("GPS.jpg", "a", "GPS.jpg");
  ASSERT_TRUE(has_gps(tags_of(lib_ / "a" / "GPS.jpg")));
  StripOptionsInput strip;
  strip.gps = true;
  {
    testing::ExifToolArgLog log;
    EXPECT_EQ(run({id}, strip)[0]["ok"], true);
    // Read whole for the values to look for, stripped and read back (its thumbnail too) under the
    // hidden name, before it got its own.
    std::vector<Args> calls = log.calls();
    ASSERT_EQ(calls.size(), 3u);
    // Worked on in the private work folder, never in the destination.
    const std::string copy = calls[0].back();
    EXPECT_EQ(std::filesystem::path(copy).parent_path(), export_work_dir());
    EXPECT_TRUE(std::filesystem::path(copy).filename().string().starts_with(".phorvex-export-")) << copy;
    const Args whole_read = {"-m", "-j", "-a", "-G0:1:3", "-ee", "-u", "-n", copy};
    EXPECT_EQ(calls[0], whole_read);
    Args strip_run = strip_arguments(strip);
    strip_run.push_back(copy);
    EXPECT_EQ(calls[1], strip_run);
    EXPECT_EQ(calls[2], whole_read);
  }
  EXPECT_FALSE(has_gps(tags_of(out_ / "GPS.jpg")));
  EXPECT_TRUE(has_gps(tags_of(lib_ / "a" / "GPS.jpg")));  // the library's file is untouched
  EXPECT_EQ(entries(out_.path()), (std::set<std::string>{"GPS.jpg"}));
}

TEST_F(ExportPhotosTest, StripTable) {
  StripOptionsInput all_groups{true, true, true, true, false};
  const Args all = strip_arguments(all_groups);
  EXPECT_EQ(Args(all.begin(), all.begin() + 3), (Args{"-overwrite_original", "-m", "-GPS:all="}));
  // The groups come in the dialog's order, each once.
  auto at = [&](const std::string& arg) { return std::find(all.begin(), all.end(), arg) - all.begin(); };
  EXPECT_LT(at("-XMP-iptcExt:LocationShown="), at("-*SerialNumber="));
  EXPECT_LT(at("-*SerialNumber="), at("-MakerNotes:all="));
  EXPECT_LT(at("-MakerNotes:all="), at("-IPTC:CopyrightNotice="));
  EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), all.size());
  StripOptionsInput everything{true, false, true, false, true};
  EXPECT_EQ(strip_arguments(everything), strip_arguments(StripOptionsInput{false, false, false, false, true}));
  const Args everything_args = strip_arguments(everything);
  EXPECT_EQ(Args(everything_args.begin(), everything_args.begin() + 3), (Args{"-overwrite_original", "-m", "-all="}));
  EXPECT_TRUE(strip_arguments(StripOptionsInput{}).empty());
  StripOptionsInput serials;
  serials.serial_numbers = true;
  EXPECT_EQ(strip_arguments(serials),
            (Args{"-overwrite_original", "-m", "-*SerialNumber=", "-OwnerName="}));
}

TEST_F(ExportPhotosTest, EverythingStripRemovesTheMetadata) {
  int64_t id = add("Canon.jpg", "a", "Canon.jpg");
  EXPECT_EQ(run({id}, StripOptionsInput{false, false, false, false, true})[0]["ok"], true);
  nlohmann::json tags = tags_of(out_ / "Canon.jpg");
  EXPECT_FALSE(tags.contains("IFD0:Make"));
  EXPECT_FALSE(tags.contains("Canon:SerialNumber"));
}

// ExifTool can't remove single maker-note tags, nor the base EXIF or the maker notes of several
// raw formats. A copy that still holds something the user asked to strip is deleted and fails,
// naming what stays; the library's file is never touched.
TEST_F(ExportPhotosTest, ACopyThatKeepsAStrippedGroupFails) {
  StripOptionsInput serials;
  serials.serial_numbers = true;
  StripOptionsInput everything;
  everything.everything = true;
  StripOptionsInput maker_notes;
  maker_notes.maker_notes = true;
  struct Case {
    const char* fixture;
    StripOptionsInput strip;
    const char* error;
  };
  const Case cases[] = {
      {"Canon1DmkIII.jpg", serials,
       "couldn't strip metadata: still in the copy: serial numbers (Canon:SerialNumber, "
       "Canon:InternalSerialNumber); ExifTool cannot remove single maker-note tags; also serial numbers in the "
       "file's own data (\"G002669\")"},
      {"Canon.jpg", serials,
       "couldn't strip metadata: still in the copy: serial numbers (Canon:SerialNumber); "
       "ExifTool cannot remove single maker-note tags"},
      // A raw file keeps its base EXIF (dates, camera) and often its maker notes: "everything"
      // can't be promised for it.
      {"DNG.dng", everything,
       "couldn't strip metadata: still in the copy: serial numbers (IFD0:CameraSerialNumber), other metadata "
       "(IFD0:Make, IFD0:Model, IFD0:ImageNumber, IFD0:DNGVersion, IFD0:DNGBackwardVersion and 40 more); ExifTool "
       "cannot remove the base EXIF of this kind of file; also serial numbers in the file's own data (\"012345678\", "
       "\"12345678\")"},
      {"CanonRaw.cr2", everything,
       "couldn't strip metadata: still in the copy: serial numbers (Canon:SerialNumber), the camera owner's name "
       "(Canon:OwnerName), maker notes (Canon:MacroMode, Canon:SelfTimer, Canon:Quality, Canon:CanonFlashMode, "
       "Canon:ContinuousDrive and 150 more), other metadata (IFD0:Make, IFD0:Model, IFD0:PreviewImageStart, "
       "IFD0:PreviewImageLength, IFD0:PreviewImage and 32 more); ExifTool cannot remove the maker notes or the base "
       "EXIF of this kind of file"},
      {"Nikon.nef", everything,
       "couldn't strip metadata: still in the copy: serial numbers (Nikon:SerialNumber), maker notes "
       "(Nikon:MakerNoteVersion, Nikon:ISO, Nikon:Quality, Nikon:WhiteBalance, Nikon:Sharpness and 56 more), other "
       "metadata (IFD0:Make, IFD0:Model, IFD0:DateTimeOriginal, IFD0:TIFF-EPStandardID, SubIFD:JpgFromRawStart and "
       "24 more); ExifTool cannot remove the maker notes or the base EXIF of this kind of file; also serial numbers "
       "in the file's own data (\"12345678\")"},
      // ExifTool empties the serial number it reads, but the file's own data still holds it.
      {"PhaseOne.iiq", serials,
       "couldn't strip metadata: still in the copy: serial numbers in the file's own data (\"LD001055\"); ExifTool "
       "cannot remove them from this kind of file"},
      // ExifTool's own refusal is the reason.
      {"CanonRaw.crw", maker_notes,
       "couldn't strip metadata: ExifTool answered: Can't delete MakerNotes from CRW"},
      // Maker notes that ExifTool reads from the embedded preview of a raw file stay with it.
      {"Panasonic.rw2", maker_notes,
       "couldn't strip metadata: still in the copy: maker notes (Doc1:Panasonic:ImageQuality, "
       "Doc1:Panasonic:FirmwareVersion, Doc1:Panasonic:WhiteBalance, Doc1:Panasonic:FocusMode, "
       "Doc1:Panasonic:AFAreaMode and 58 more); ExifTool cannot remove the embedded pictures of this kind of file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const std::string name = std::string("lib-") + c.fixture;
    int64_t id = add(c.fixture, "a", name);
    const std::string before = testing::read_file(lib_ / "a" / name);
    auto outcome = run({id}, c.strip)[0];
    EXPECT_EQ(outcome["ok"], false);
    EXPECT_TRUE(outcome["exportedFilename"].is_null());
    EXPECT_EQ(outcome["error"], c.error);
    EXPECT_FALSE(std::filesystem::exists(out_ / name));
    EXPECT_EQ(testing::read_file(lib_ / "a" / name), before);
  }
  EXPECT_TRUE(std::filesystem::is_empty(out_.path()));
}

TEST_F(ExportPhotosTest, SidecarIsMergedOnlyInSidecarMode) {
  int64_t id = add("Canon.jpg", "a", "Canon.jpg");
  const auto side = lib_ / "a" / "Canon.xmp";
  ASSERT_TRUE(exiftool_command_inner().arg("-o").arg(side.string()).arg("-XMP-dc:Title=From sidecar")
                  .arg((lib_ / "a" / "Canon.jpg").string()).output().success());
  {
    testing::ExifToolArgLog log;
    run({id});  // sidecar mode is the default
    std::vector<Args> calls = log.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(Args(calls[0].begin(), calls[0].end() - 1),
              (Args{"-tagsFromFile", side.string(), "-all:all", "-overwrite_original"}));
    EXPECT_TRUE(std::filesystem::path(calls[0].back()).filename().string().starts_with(".phorvex-export-"));
  }
  EXPECT_EQ(tags_of(out_ / "Canon.jpg")["XMP-dc:Title"], "From sidecar");
  set_write_mode(*state_, "direct");
  testing::ExifToolArgLog log;
  EXPECT_EQ(run({id})[0]["exportedFilename"], "Canon (2).jpg");
  EXPECT_TRUE(log.calls().empty());  // no merge, no strip
  EXPECT_FALSE(tags_of(out_ / "Canon (2).jpg").contains("XMP-dc:Title"));
  EXPECT_EQ(entries(out_.path()), (std::set<std::string>{"Canon.jpg", "Canon (2).jpg"}));
}

// A sidecar named in other letter case is the photo's sidecar here too.
TEST_F(ExportPhotosTest, ASidecarNamedInOtherLetterCaseIsMerged) {
  int64_t id = add("Canon.jpg", "a", "Canon.jpg");
  const auto side = lib_ / "a" / "Canon.XMP";
  ASSERT_TRUE(exiftool_command_inner().arg("-o").arg(side.string()).arg("-XMP-dc:Title=From sidecar")
                  .arg((lib_ / "a" / "Canon.jpg").string()).output().success());
  run({id});
  EXPECT_EQ(tags_of(out_ / "Canon.jpg")["XMP-dc:Title"], "From sidecar");
}

TEST_F(ExportPhotosTest, FailedRunsLeaveNoCopyBehind) {
  int64_t text = add("Canon.jpg", "a", "notes.jpg");
  write_file(lib_ / "a" / "notes.jpg", "not an image");
  StripOptionsInput strip;
  strip.gps = true;
  auto outcome = run({text}, strip)[0];
  EXPECT_EQ(outcome["ok"], false);
  EXPECT_EQ(outcome["error"], "couldn't strip metadata: the file is not a valid JPG file, whatever its name says");
  int64_t merged = add("Canon.jpg", "b", "Canon.jpg");
  write_file(lib_ / "b" / "Canon.xmp",
             "<?xpacket begin=''?><x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
             "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description");
  outcome = run({merged})[0];
  EXPECT_EQ(outcome["error"], "couldn't merge sidecar into export: its XMP can't be read: the text is broken; nothing in it "
            "could be copied");
  EXPECT_TRUE(std::filesystem::is_empty(out_.path()));
  std::filesystem::remove(lib_ / "a" / "notes.jpg");
  outcome = run({text})[0];
  EXPECT_EQ(outcome["error"], "couldn't copy file: the file is gone");
}

// A sidecar that gives the copy nothing to take ("No writable tags set from", exit 0) means there
// was nothing to merge: the copy is exported as it is, and the strip still runs on it.
TEST_F(ExportPhotosTest, ASidecarWithNothingToMergeKeepsTheCopy) {
  int64_t id = add("Canon.jpg", "a", "Canon.jpg");
  write_file(lib_ / "a" / "Canon.xmp",
             "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
             "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
             "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
             "<rdf:Description rdf:about='' xmlns:foo='http://example.com/foo/1.0/'>"
             "<foo:Thing>value</foo:Thing></rdf:Description>\n"
             "</rdf:RDF></x:xmpmeta>\n<?xpacket end='w'?>\n");
  EXPECT_EQ(run({id}).dump(),
            R"([{"photoId":1,"ok":true,"exportedFilename":"Canon.jpg","error":null}])");
  EXPECT_EQ(read_file(out_ / "Canon.jpg"), read_file(lib_ / "a" / "Canon.jpg"));
  StripOptionsInput strip;
  strip.gps = true;
  EXPECT_EQ(run({id}, strip)[0]["exportedFilename"], "Canon (2).jpg");
  EXPECT_TRUE(std::filesystem::exists(out_ / "Canon (2).jpg"));
}

// Copies are stripped at once; the outcomes keep the photos' order and a failed copy is removed.
TEST_F(ExportPhotosTest, ManyCopiesAreStrippedAndAnsweredInOrder) {
  std::vector<int64_t> ids;
  for (int i = 0; i < 10; ++i) ids.push_back(add("GPS.jpg", i % 2 ? "a" : "b", "IMG_" + std::to_string(i) + ".jpg"));
  write_file(lib_ / "b" / "IMG_4.jpg", "not an image");
  StripOptionsInput strip;
  strip.gps = true;
  auto outcomes = run(ids, strip);
  ASSERT_EQ(outcomes.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(outcomes[i]["photoId"], ids[i]);
    std::filesystem::path copy = out_ / ("IMG_" + std::to_string(i) + ".jpg");
    if (i == 4) {
      EXPECT_EQ(outcomes[i]["ok"], false);
      EXPECT_FALSE(std::filesystem::exists(copy));
      continue;
    }
    EXPECT_EQ(outcomes[i]["exportedFilename"], copy.filename().string());
    EXPECT_FALSE(has_gps(tags_of(copy))) << i;
  }
  EXPECT_TRUE(has_gps(tags_of(lib_ / "a" / "IMG_1.jpg")));
}

// A long export works in steps; names taken in an earlier step count in the later ones.
TEST_F(ExportPhotosTest, ALongExportNamesEveryCopyInOrderAcrossItsSteps) {
  constexpr int kNames = 150;
  std::vector<int64_t> ids;
  for (const char* sub : {"a", "b"}) {
    for (int i = 0; i < kNames; ++i) {
      const std::string name = "IMG_" + std::to_string(i) + ".jpg";
      write_file(lib_ / sub / name, std::string(sub) + std::to_string(i));
      ids.push_back(add_test_photo(*state_, lib_ / sub / name));
    }
  }
  const nlohmann::ordered_json outcomes = run(ids);
  ASSERT_EQ(outcomes.size(), ids.size());
  for (size_t i = 0; i < ids.size(); ++i) {
    const int n = static_cast<int>(i) % kNames;
    const std::string name = "IMG_" + std::to_string(n) + (i < kNames ? ".jpg" : " (2).jpg");
    EXPECT_EQ(outcomes[i]["photoId"], ids[i]);
    EXPECT_EQ(outcomes[i]["exportedFilename"], name);
    EXPECT_EQ(read_file(out_ / name), (i < kNames ? "a" : "b") + std::to_string(n));
  }
  EXPECT_EQ(entries(out_.path()).size(), ids.size());
}

TEST_F(ExportPhotosTest, DestinationMustBeAFolder) {
  int64_t id = add("Canon.jpg", "a", "Canon.jpg");
  write_file(out_ / "file", "x");
  ASSERT_EQ(::mkfifo((out_ / "pipe").c_str(), 0600), 0);
  const std::pair<std::filesystem::path, std::string> cases[] = {
      {out_ / "file", "The export destination " + (out_ / "file").string() + " is a file, not a folder"},
      {out_ / "pipe", "The export destination " + (out_ / "pipe").string() + " is a named pipe, not a folder"},
      {out_ / "missing", "Destination folder doesn't exist"},
  };
  for (const auto& [dest, message] : cases) {
    EXPECT_EQ(testing::error_message([&] { export_photos(*state_, {id}, dest.string(), StripOptionsInput{}); }),
              message);
  }
}

TEST_F(ExportPhotosTest, ARelativeDestinationIsRefused) {
  int64_t id = add("Canon.jpg", "a", "Canon.jpg");
  for (const std::string dest : {"out", "./out", "../out", ""}) {
    EXPECT_EQ(testing::error_message([&] { export_photos(*state_, {id}, dest, StripOptionsInput{}); }),
              "The export destination must be an absolute path: " + dest);
  }
}

// The sample raw file has no GPS but place names, and faults ExifTool works around with a
// "[minor]" note; the dialog's defaults strip GPS and location only.
TEST_F(ExportPhotosTest, ARawFileWithMinorFaultsExportsWithTheDialogsDefaults) {
  int64_t id = add("Nikon.nef", "a", "Nikon.nef");
  const std::string before = read_file(lib_ / "a" / "Nikon.nef");
  StripOptionsInput defaults;
  defaults.gps = true;
  EXPECT_EQ(run({id}, defaults).dump(),
            R"([{"photoId":1,"ok":true,"exportedFilename":"Nikon.nef","error":null}])");
  nlohmann::json tags = tags_of(out_ / "Nikon.nef");
  EXPECT_FALSE(tags.contains("IPTC:City"));
  // What was not asked stays.
  EXPECT_EQ(tags["Nikon:SerialNumber"], 12345678);
  EXPECT_EQ(read_file(lib_ / "a" / "Nikon.nef"), before);
}

// A killed export leaves only hidden temporary copies; the next export into the folder removes
// them (those of a process still running stay).
TEST_F(ExportPhotosTest, TheNextExportRemovesWhatAKilledOneLeft) {
  int64_t id = add("GPS.jpg", "a", "GPS.jpg");
  pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  const std::string left = ".phorvex-export-" + std::to_string(gone) + "-Ab12Cd.jpg";
  std::filesystem::copy_file(lib_ / "a" / "GPS.jpg", out_ / left);
  write_file(out_ / (left + "_exiftool_tmp"), "half written");
  StripOptionsInput strip;
  strip.gps = true;
  EXPECT_EQ(run({id}, strip)[0]["ok"], true);
  EXPECT_EQ(entries(out_.path()), (std::set<std::string>{"GPS.jpg"}));
}

// Start-up removes what exports cut short left: in the work folder, and hidden copies of processes
// that are gone in the folders exports went to. Folders no export went to, and the copies of a
// process still at work, are left alone.
TEST_F(ExportPhotosTest, StartUpRemovesWhatExportsCutShortLeftWhereExportsWent) {
  int64_t id = add("GPS.jpg", "a", "GPS.jpg");
  TempDir other, elsewhere;
  StripOptionsInput strip;
  strip.gps = true;
  ASSERT_EQ(run({id}, strip)[0]["ok"], true);
  ASSERT_EQ(export_photos(*state_, {id}, other.path().string(), strip)[0]["ok"], true);
  pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  const std::string left = ".phorvex-export-" + std::to_string(gone) + "-Ab12Cd.jpg";
  const std::string working = ".phorvex-export-" + std::to_string(::getppid()) + "-Ef34Gh.jpg";
  for (const std::filesystem::path& dir : {out_.path(), other.path(), export_work_dir(), elsewhere.path()}) {
    std::filesystem::copy_file(lib_ / "a" / "GPS.jpg", dir / left);
    write_file(dir / (left + "_exiftool_tmp"), "half written");
    write_file(dir / working, "still at work");
  }
  state_->db.with([](Db& db) { remove_export_leftovers(db); });
  EXPECT_EQ(entries(out_.path()), (std::set<std::string>{"GPS.jpg", working}));
  EXPECT_EQ(entries(other.path()), (std::set<std::string>{"GPS.jpg", working}));
  EXPECT_EQ(entries(export_work_dir()), (std::set<std::string>{working}));
  EXPECT_EQ(entries(elsewhere.path()), (std::set<std::string>{left, left + "_exiftool_tmp", working}));
}

// ---- Every strip choice over crafted files and the samples -------------------------------------

// A JPEG holding `second` as the second picture of an MPF index after `main`.
std::string with_second_picture(const std::string& main, const std::string& second) {
  auto be16 = [](uint32_t v) { return std::string{char(v >> 8), char(v)}; };
  auto be32 = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
  auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, const std::string& value) {
    return be16(tag) + be16(type) + be32(count) + value;
  };
  const uint32_t ifd_size = 2 + 3 * 12 + 4;
  const uint32_t header_size = 8 + ifd_size + 2 * 16;
  const uint32_t segment_size = 2 + 4 + header_size;
  const uint32_t main_size = static_cast<uint32_t>(main.size()) + 2 + segment_size;
  const uint32_t header_at = 2 + 4 + 4;  // SOI, marker and length, "MPF\0"
  std::string header = std::string("MM\0*", 4) + be32(8) + be16(3) + entry(0xB000, 7, 4, "0100") +
                       entry(0xB001, 4, 1, be32(2)) + entry(0xB002, 7, 32, be32(8 + ifd_size)) + be32(0) +
                       be32(0x20030000) + be32(main_size) + be32(0) + be32(0) +
                       be32(0x00020000) + be32(static_cast<uint32_t>(second.size())) + be32(main_size - header_at) +
                       be32(0);
  return main.substr(0, 2) + "\xFF\xE2" + be16(segment_size) + std::string("MPF\0", 4) + header + main.substr(2) +
         second;
}

void exiftool_write(const std::vector<std::string>& args, const std::filesystem::path& file) {
  ExifToolCommand cmd = exiftool_command_inner();
  cmd.arg("-overwrite_original");
  for (const std::string& a : args) cmd.arg(a);
  ProcessOutput out = cmd.arg(file.string()).output();
  ASSERT_TRUE(out.success()) << out.stderr_bytes;
}

// Files that hold each group where the read-back used to miss it.
void make_crafted_files(const std::filesystem::path& dir) {
  const std::filesystem::path plain = testing::copy_fixture("Nikon.jpg", dir);
  const std::filesystem::path second = dir / "second.jpg";
  std::filesystem::copy_file(plain, second);
  exiftool_write({"-GPSLatitude=47.5", "-GPSLatitudeRef=N", "-GPSLongitude=8.5", "-GPSLongitudeRef=E",
                  "-ExifIFD:SerialNumber=SECOND-123", "-IPTC:Keywords=second", "-IPTC:CopyrightNotice=(c) second"},
                 second);
  write_file(dir / "mpf.jpg", with_second_picture(read_file(plain), read_file(second)));

  std::filesystem::copy_file(plain, dir / "iptc-ext.jpg");
  exiftool_write({"-XMP-iptcExt:LocationShownGPSLatitude=47.5", "-XMP-iptcExt:LocationShownGPSLongitude=8.5",
                  "-XMP-iptcExt:LocationCreatedGPSLatitude=46.1", "-XMP-iptcExt:LocationShownCity=Basel",
                  "-XMP-photoshop:City=Basel", "-XMP-photoshop:Country=Switzerland", "-IPTC:City=Basel",
                  "-XMP-exif:GPSLatitude=47.5 N", "-XMP-exif:GPSLongitude=8.5 E"},
                 dir / "iptc-ext.jpg");

  std::filesystem::copy_file(plain, dir / "credits.jpg");
  exiftool_write({"-IPTC:CopyrightNotice=(c) Jo", "-XMP-dc:Rights=(c) Jo", "-XPAuthor=Jo", "-XPKeywords=harbour",
                  "-XPComment=a caption", "-IPTC:Keywords=harbour"},
                 dir / "credits.jpg");

  // A thumbnail with a GPS position and a serial of its own.
  const std::filesystem::path thumb = dir / "thumb.jpg";
  std::filesystem::copy_file(plain, thumb);
  exiftool_write({"-all=", "-GPSLatitude=47.5", "-GPSLatitudeRef=N", "-ExifIFD:SerialNumber=THUMB-9"}, thumb);
  std::filesystem::copy_file(plain, dir / "thumbnail.jpg");
  exiftool_write({"-ThumbnailImage<=" + thumb.string()}, dir / "thumbnail.jpg");
  std::filesystem::remove(thumb);
  std::filesystem::remove(second);
  std::filesystem::remove(plain);
}

// Whether a copy still holds something of `choice`, judged from a full read (embedded pictures
// included) with this test's own broad patterns rather than the application's lists.
bool holds_group(const nlohmann::json& record, const std::string& choice) {
  for (const auto& [key, value] : record.items()) {
    if (key.starts_with("File:") || key.starts_with("Composite:") || key.starts_with("ExifTool:") ||
        key.starts_with("ICC_Profile:") || key == "SourceFile") {
      continue;
    }
    if (value.is_string() && value.get<std::string>().find_first_not_of(' ') == std::string::npos) continue;
    const std::string name = key.substr(key.rfind(':') + 1);
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    const bool place = key.starts_with("IPTC:") || key.starts_with("XMP:");
    const bool gps = lower.find("gps") != std::string::npos ||
                     (place && (name == "City" || name == "State" || name == "Province-State" || name == "Country" ||
                                name == "Country-PrimaryLocationName" || name.starts_with("Location")));
    const bool serial = lower.find("serialnumber") != std::string::npos || lower.find("ownername") != std::string::npos;
    const bool credit = name == "Keywords" || name == "Subject" || name == "Copyright" || name == "CopyrightNotice" ||
                        name == "Rights" || name == "Creator" || name == "Artist" || name == "By-line" ||
                        name == "XPAuthor" || name == "XPKeywords" || name.starts_with("LastKeyword");
    const bool maker = key.starts_with("MakerNotes:");
    const bool descriptive = name == "Make" || name == "Model" || name == "Software" || name == "ImageDescription" ||
                             name == "XPComment" || name == "Caption-Abstract" || name == "Description" ||
                             lower.find("date") != std::string::npos;
    if (choice == "gps" && gps) return true;
    if (choice == "serialNumbers" && serial) return true;
    if (choice == "keywordsAndCredit" && credit) return true;
    if (choice == "makerNotes" && maker) return true;
    if (choice == "everything" && (gps || serial || credit || maker || descriptive)) return true;
  }
  return false;
}

nlohmann::json full_read(const std::filesystem::path& file) {
  ProcessOutput out =
      exiftool_command_inner().arg("-j").arg("-a").arg("-G0:1:3").arg("-ee").arg(file.string()).output();
  return nlohmann::json::parse(out.stdout_bytes).at(0);
}

// The EXIF of a copy's thumbnail, read from the thumbnail itself.
nlohmann::json thumbnail_read(const std::filesystem::path& file, const std::filesystem::path& scratch) {
  ProcessOutput out = exiftool_command_inner().arg("-b").arg("-ThumbnailImage").arg(file.string()).output();
  if (out.stdout_bytes.empty()) return nlohmann::json::object();
  write_file(scratch, out.stdout_bytes);
  return full_read(scratch);
}

StripOptionsInput choice_named(const std::string& choice) {
  StripOptionsInput strip;
  strip.gps = choice == "gps";
  strip.serial_numbers = choice == "serialNumbers";
  strip.maker_notes = choice == "makerNotes";
  strip.keywords_and_credit = choice == "keywordsAndCredit";
  strip.everything = choice == "everything";
  return strip;
}

// For each choice, over crafted files and every sample: the copy holds nothing of the group, or
// the export failed with a reason and left nothing; the originals never change.
TEST_F(ExportPhotosTest, EveryChoiceLeavesNothingOfItsGroupOrFailsWithItsReason) {
  make_crafted_files(lib_ / "a");
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(lib_ / "a")) files.push_back(entry.path().filename());
  for (const auto& entry : std::filesystem::directory_iterator(testing::fixtures_dir())) {
    const std::string name = entry.path().filename();
    if (name.ends_with(".gpx") || name.ends_with(".xmp")) continue;
    files.push_back("sample-" + name);
    std::filesystem::copy_file(entry.path(), lib_ / "b" / files.back());
    std::filesystem::permissions(lib_ / "b" / files.back(), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
  }
  std::sort(files.begin(), files.end());
  std::vector<int64_t> ids;
  std::map<std::string, std::string> originals;
  for (const std::string& name : files) {
    const auto path = lib_ / (name.starts_with("sample-") ? "b" : "a") / name;
    ids.push_back(add_test_photo(*state_, path));
    originals[path.string()] = read_file(path);
  }
  // The crafted files hold what they should, where they should.
  ASSERT_TRUE(holds_group(full_read(lib_ / "a" / "mpf.jpg"), "gps"));
  ASSERT_EQ(full_read(lib_ / "a" / "mpf.jpg")["EXIF:ExifIFD:Doc2:SerialNumber"], "SECOND-123");
  ASSERT_TRUE(full_read(lib_ / "a" / "iptc-ext.jpg").contains("XMP:XMP-exif:Main:GPSLatitude"));
  ASSERT_TRUE(full_read(lib_ / "a" / "iptc-ext.jpg").contains("XMP:XMP-iptcExt:Main:LocationCreatedGPSLatitude"));
  ASSERT_TRUE(holds_group(thumbnail_read(lib_ / "a" / "thumbnail.jpg", out_ / "thumb"), "gps"));
  std::filesystem::remove(out_ / "thumb");

  // These must come out; the rest may fail with a reason when ExifTool can't remove the group.
  const std::set<std::pair<std::string, std::string>> must_succeed = {
      {"mpf.jpg", "gps"}, {"mpf.jpg", "serialNumbers"}, {"mpf.jpg", "keywordsAndCredit"}, {"mpf.jpg", "everything"},
      {"iptc-ext.jpg", "gps"}, {"credits.jpg", "keywordsAndCredit"}, {"credits.jpg", "everything"},
      {"thumbnail.jpg", "gps"}, {"thumbnail.jpg", "serialNumbers"}, {"thumbnail.jpg", "everything"},
      {"sample-GPS.jpg", "gps"}, {"sample-GPS.jpg", "keywordsAndCredit"}, {"sample-IPTC.jpg", "keywordsAndCredit"},
      {"sample-ExifTool.tif", "keywordsAndCredit"}, {"sample-ExifTool.tif", "everything"},
      {"sample-Photoshop.psd", "keywordsAndCredit"}, {"sample-Nikon.nef", "gps"}, {"sample-ExifTool.jpg", "gps"},
      {"sample-ExifTool.jpg", "keywordsAndCredit"}, {"sample-Canon.jpg", "everything"},
  };
  for (const std::string choice : {"gps", "serialNumbers", "makerNotes", "keywordsAndCredit", "everything"}) {
    SCOPED_TRACE(choice);
    testing::TempDir dest;
    nlohmann::ordered_json outcomes = export_photos(*state_, ids, dest.path().string(), choice_named(choice));
    std::set<std::string> exported;
    for (size_t i = 0; i < files.size(); ++i) {
      SCOPED_TRACE(files[i]);
      const nlohmann::ordered_json& outcome = outcomes[i];
      if (must_succeed.count({files[i], choice})) {
        EXPECT_EQ(outcome["ok"], true) << outcome["error"];
      }
      if (outcome["ok"] == true) {
        const std::string name = outcome["exportedFilename"];
        EXPECT_EQ(name, files[i]);
        exported.insert(name);
        EXPECT_FALSE(holds_group(full_read(dest / name), choice)) << full_read(dest / name).dump(1);
        EXPECT_FALSE(holds_group(thumbnail_read(dest / name, out_ / "thumb"), choice));
      } else {
        EXPECT_TRUE(outcome["exportedFilename"].is_null());
        EXPECT_FALSE(outcome["error"].get<std::string>().empty());
      }
    }
    // Nothing under any other name, no temporary copy.
    EXPECT_EQ(entries(dest.path()), exported);
  }
  for (const auto& [path, bytes] : originals) EXPECT_EQ(read_file(path), bytes) << path;
}


// With no room at home, or a home that can't be written, the copy is worked on in a hidden folder
// of the export's own in the destination, on the destination's disk; nothing of it is left after.
// A destination without room fails with a message that names its disk.
TEST_F(ExportPhotosTest, AnExportNeedsNoRoomAtHome) {
  testing::ScratchMount home("2m");
  if (!home.mounted()) GTEST_SKIP() << home.why_not();
  testing::ScopedEnv data("XDG_DATA_HOME", home.path().string());
  int64_t id = add("GPS.jpg", "a", "GPS.jpg");
  StripOptionsInput strip;
  strip.gps = true;
  home.fill();
  nlohmann::ordered_json outcome = run({id}, strip)[0];
  EXPECT_EQ(outcome["ok"], true) << outcome["error"];
  EXPECT_FALSE(has_gps(tags_of(out_ / "GPS.jpg")));
  EXPECT_EQ(entries(out_.path()), (std::set<std::string>{"GPS.jpg"}));

  std::filesystem::remove(home / "filler");
  ASSERT_TRUE(home.make_read_only());
  outcome = run({id}, strip)[0];
  EXPECT_EQ(outcome["exportedFilename"], "GPS (2).jpg") << outcome["error"];
  EXPECT_FALSE(has_gps(tags_of(out_ / "GPS (2).jpg")));
  EXPECT_EQ(entries(out_.path()), (std::set<std::string>{"GPS.jpg", "GPS (2).jpg"}));

  ASSERT_TRUE(home.make_writable());
  testing::ScratchMount full("1m");
  ASSERT_TRUE(full.mounted());
  full.fill();
  outcome = export_photos(*state_, {id}, full.path().string(), strip)[0];
  EXPECT_EQ(outcome["error"],
            "couldn't copy file: No space left on device: the disk at " + full.path().string() + " is full");
  EXPECT_EQ(entries(full.path()), (std::set<std::string>{"filler"}));
}

// The helper of the next test, run as a program of its own: exports every photo of the folder
// PHORVEX_TEST_PHOTOS into PHORVEX_TEST_DEST with the GPS strip, until it is killed.
TEST(ExportKillHelper, DISABLED_ExportsUntilKilled) {
  testing::use_bundled_exiftool();
  std::unique_ptr<CatalogState> state = testing::make_test_catalog();
  std::vector<int64_t> ids;
  for (const auto& entry : std::filesystem::directory_iterator(std::getenv("PHORVEX_TEST_PHOTOS"))) {
    ids.push_back(add_test_photo(*state, entry.path()));
  }
  StripOptionsInput strip;
  strip.gps = true;
  export_photos(*state, ids, std::getenv("PHORVEX_TEST_DEST"), strip);
}

// The work copies (with their GPS) of exports that had no room at home, wherever they are on the
// destination's disk; with `pid`, only those of that process.
std::vector<std::filesystem::path> work_copies_on(const std::filesystem::path& disk, pid_t pid = 0) {
  const std::string prefix = ".phorvex-export-" + (pid ? std::to_string(pid) + "." : "");
  std::vector<std::filesystem::path> found;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(disk, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->path().filename().string().starts_with(prefix)) found.push_back(it->path());
  }
  return found;
}

// An export with no room at home, killed five times while it works: the next start removes every
// work copy and work folder it left on the destination's disk, with the home still full and with
// room again, though nothing could be kept at home. The copies it finished stay, stripped.
TEST_F(ExportPhotosTest, KilledExportsWithNoRoomAtHomeLeaveNothingAfterTheNextStart) {
  testing::ScratchMount home("2m");
  if (!home.mounted()) GTEST_SKIP() << home.why_not();
  testing::ScratchMount disk("256m");
  ASSERT_TRUE(disk.mounted());
  testing::ScopedEnv data("XDG_DATA_HOME", home.path().string());
  for (int i = 0; i < 400; ++i) {
    std::filesystem::copy_file(testing::fixtures_dir() / "GPS.jpg", lib_ / "a" / ("IMG_" + std::to_string(1000 + i) + ".jpg"));
  }
  const std::filesystem::path dest = disk / "out";
  std::filesystem::create_directory(dest);
  testing::ScopedEnv photos("PHORVEX_TEST_PHOTOS", (lib_ / "a").string());
  testing::ScopedEnv to("PHORVEX_TEST_DEST", dest.string());
  home.fill();
  for (const bool room : {false, true}) {
    SCOPED_TRACE(room ? "with room at the next start" : "with the home still full");
    for (int kill = 0; kill < 5; ++kill) {
      PipedProcess helper = start_piped_process(
          "/proc/self/exe",
          {"--gtest_also_run_disabled_tests", "--gtest_filter=ExportKillHelper.DISABLED_ExportsUntilKilled"});
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
      while (work_copies_on(disk.path(), helper.pid).empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      ::kill(helper.pid, SIGKILL);
      ::waitpid(helper.pid, nullptr, 0);
      for (int fd : {helper.stdin_fd, helper.stdout_fd, helper.stderr_fd}) ::close(fd);
    }
    const std::vector<std::filesystem::path> left = work_copies_on(disk.path());
    ASSERT_FALSE(left.empty()) << "no kill found a copy at work";
    for (const auto& copy : left) EXPECT_FALSE(copy.string().starts_with(dest.string() + "/")) << copy;
    if (room) std::filesystem::remove(home / "filler");

    state_->db.with([](Db& db) { remove_export_leftovers(db); });
    EXPECT_EQ(work_copies_on(disk.path()), std::vector<std::filesystem::path>{});
    EXPECT_EQ(entries(disk.path()), (std::set<std::string>{"out"}));
    for (const std::string& name : entries(dest)) {
      EXPECT_FALSE(name.starts_with(".")) << name;
      EXPECT_FALSE(has_gps(tags_of(dest / name))) << name;
    }
  }
}

// Text that ExifTool can't remove from a kind of file, and that no choice promises to (a raw
// file's header naming the camera, a Photoshop file's version resource), is said as a warning.
TEST_F(ExportPhotosTest, TextThatCantBeRemovedIsSaidAsAWarning) {
  const int64_t psd = add("Photoshop.psd", "a", "Photoshop.psd");
  const int64_t raf = add("FujiFilm.raf", "a", "FujiFilm.raf");
  StripOptionsInput everything;
  everything.everything = true;
  const nlohmann::ordered_json outcomes = run({psd, raf}, everything);
  EXPECT_EQ(outcomes[0]["warning"],
            "the copy keeps text ExifTool can't remove from this kind of file: Photoshop:WriterName, "
            "Photoshop:ReaderName");
  EXPECT_EQ(outcomes[1]["warning"],
            "the copy keeps text ExifTool can't remove from this kind of file: \"FUJIFILM\", \"FinePix S5Pro\"");
  EXPECT_EQ(outcomes[0]["ok"], true);
  EXPECT_EQ(outcomes[1]["ok"], true);
}

// A phone's HEIC keeps its whole EXIF item when single EXIF deletions run beside "-all=": there
// "everything" runs "-all=" alone (the picture's orientation and colour profile put back), and
// what the read-back still finds goes in a second run. Nothing of the EXIF item is left.
TEST_F(ExportPhotosTest, EverythingOnAHeicRunsAllAloneAndLeavesNoExif) {
  const std::filesystem::path heic = lib_ / "a" / "IMG_0001.HEIC";
  testing::turned_heic_file(heic, testing::quadrant_image(64, 48, {200, 30, 30}, {30, 200, 30}, {30, 30, 200}, {240, 240, 240}),
                            6);
  exiftool_write({"-tagsFromFile", (testing::fixtures_dir() / "Canon.jpg").string(), "-EXIF:all", "-MakerNotes",
                  "-Artist=creditmark artist", "-Copyright=creditmark notice", "-Orientation#=6"},
                 heic);
  const nlohmann::json before = full_read(heic);
  ASSERT_EQ(before["EXIF:IFD0:Main:Artist"], "creditmark artist");
  ASSERT_TRUE(before.contains("MakerNotes:Canon:Main:SerialNumber")) << before.dump(1);
  const int64_t id = add_test_photo(*state_, heic);
  StripOptionsInput everything;
  everything.everything = true;
  testing::ExifToolArgLog log;
  const nlohmann::ordered_json outcome = run({id}, everything)[0];
  ASSERT_EQ(outcome["ok"], true) << outcome["error"];
  bool stripped = false;
  for (const Args& call : log.calls()) {
    if (std::find(call.begin(), call.end(), "-all=") == call.end()) continue;
    stripped = true;
    Args expected = strip_arguments(everything, "IMG_0001.HEIC");
    expected.push_back(call.back());
    EXPECT_EQ(call, expected);
    for (const std::string& arg : call) EXPECT_FALSE(arg.starts_with("-IFD0:")) << arg;
  }
  EXPECT_TRUE(stripped);
  const std::filesystem::path copy = out_ / "IMG_0001.HEIC";
  const nlohmann::json after = full_read(copy);
  for (const auto& [key, value] : after.items()) {
    EXPECT_FALSE(key.starts_with("MakerNotes:")) << key;
    EXPECT_EQ(key.find("Artist"), std::string::npos) << key;
    EXPECT_EQ(key.find("Copyright"), std::string::npos) << key;
    EXPECT_EQ(key.find("Make"), std::string::npos) << key;
  }
  EXPECT_EQ(read_file(copy).find("creditmark"), std::string::npos);
  EXPECT_EQ(exiftool_command_inner().arg("-s3").arg("-n").arg("-Orientation").arg(copy.string()).output().stdout_bytes,
            "6\n");
}

// ---- The strips over files that other programs tagged --------------------------------------------

// The coordinates every GPS tag of the test files holds, in whichever form its namespace keeps.
constexpr const char* kLatitude = "47.51234";
constexpr const char* kLongitude = "8.54321";

// A JPEG with a C2PA manifest in an APP11 segment whose assertion says where the photo was taken
// with plain "latitude" and "longitude" keys, which no list of tag names knows.
std::string with_c2pa_location(const std::string& jpeg) {
  auto be16 = [](size_t v) { return std::string{char(v >> 8), char(v)}; };
  auto be32 = [](size_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
  auto box = [&](const std::string& type, const std::string& payload) { return be32(8 + payload.size()) + type + payload; };
  // A superbox: its description (type, "requestable" and a label) and its content.
  auto described = [&](const std::string& type, const std::string& label, const std::string& content) {
    const std::string uuid = type + std::string("\x00\x11\x00\x10\x80\x00\x00\xAA\x00\x38\x9B\x71", 12);
    return box("jumb", box("jumd", uuid + "\x03" + label + std::string(1, '\0')) + content);
  };
  const std::string json = std::string(R"({"latitude":)") + kLatitude + R"(,"longitude":)" + kLongitude +
                           R"(,"note":"gpsmark in c2pa"})";
  const std::string store =
      described("c2pa", "c2pa",
                described("c2ma", "urn:uuid:6fd1f5c3-1f7e-4c1e-9b8a-2d7c43f3a001",
                          described("c2as", "c2pa.assertions", described("json", "com.example.where", box("json", json)))));
  const std::string segment = "JP" + be16(1) + be32(1) + store;
  return jpeg.substr(0, 2) + "\xFF\xEB" + be16(segment.size() + 2) + segment + jpeg.substr(2);
}

// A JPEG with a Ricoh RMETA segment naming the place, and a media player's APP9 segment naming
// the person in the picture.
std::string with_app_segments(const std::string& jpeg) {
  auto be16 = [](size_t v) { return std::string{char(v >> 8), char(v)}; };
  auto segment = [&](char marker, const std::string& data) { return std::string{'\xFF', marker} + be16(data.size() + 2) + data; };
  const std::string names("Location\0", 9), values("gpsmark city\0", 13);
  const std::string rmeta = std::string("RMETA\0MM\0\0\0\0\0\0", 14) + be16(10) + be16(1) + std::string(8, '\0') +
                            be16(1) + be16(names.size() + 2) + names + be16(2) + be16(values.size() + 2) + values +
                            std::string(4, '\0');
  const std::string jukebox =
      std::string("Media Jukebox\0\0\0", 16) + "<MJMD><People>creditmark person</People></MJMD>";
  return jpeg.substr(0, 2) + segment('\xE5', rmeta) + segment('\xE9', jukebox) + jpeg.substr(2);
}

// An ExifTool configuration that defines a drone maker's namespace nobody lists, as its own
// software writes it; the application's ExifTool reads it without knowing a tag of it.
constexpr const char* kDroneConfig = R"(%Image::ExifTool::UserDefined = (
    'Image::ExifTool::XMP::Main' => {
        skyfly => { SubDirectory => { TagTable => 'Image::ExifTool::UserDefined::skyfly' } },
    },
);
%Image::ExifTool::UserDefined::skyfly = (
    GROUPS => { 0 => 'XMP', 1 => 'XMP-skyfly', 2 => 'Location' },
    NAMESPACE => { 'skyfly' => 'http://example.com/skyfly/1.0/' },
    WRITABLE => 'string',
    Latitude => { }, Longitude => { }, AbsoluteAltitude => { }, FlightMode => { },
);
1;
)";

// Every value written for a group carries its mark, so the copy's bytes can be searched for it.
const std::map<std::string, std::string> kMarks = {
    {"gps", "gpsmark"}, {"serialNumbers", "serialmark"}, {"keywordsAndCredit", "creditmark"}};
const std::vector<std::string> kGroupTags = {
    // GPS: positions, altitudes and places in EXIF, XMP, the drone's namespace and IPTC.
    std::string("-GPSLatitude=") + kLatitude, "-GPSLatitudeRef=N", std::string("-GPSLongitude=") + kLongitude,
    "-GPSLongitudeRef=E", "-GPSAltitude=412",
    "-GPSProcessingMethod=gpsmark method", std::string("-XMP-exif:GPSLatitude=") + kLatitude + " N",
    "-XMP-drone-dji:AbsoluteAltitude=987.654321",
    "-XMP-drone-dji:RelativeAltitude=21.25", "-XMP-drone-dji:GimbalYawDegree=-12.5", "-IPTC:City=gpsmark city",
    "-XMP-photoshop:City=gpsmark city", "-XMP-iptcExt:LocationShownCity=gpsmark shown",
    // Serial numbers and the camera's owner.
    "-ExifIFD:SerialNumber=serialmark body", "-ExifIFD:LensSerialNumber=serialmark lens",
    "-ExifIFD:OwnerName=serialmark owner", "-XMP-aux:SerialNumber=serialmark aux",
    // Keywords and credits, as several programs keep them.
    "-XMP-microsoft:LastKeywordXMP=creditmark lkx", "-XMP-microsoft:LastKeywordIPTC=creditmark lki",
    "-XMP-digiKam:TagsList=creditmark tags", "-XMP-mediapro:CatalogSets=creditmark sets",
    "-XMP-acdsee:Categories=creditmark categories", "-IPTC:SupplementalCategories=creditmark supp",
    "-XMP-plus:ImageCreatorName=creditmark creator", "-XMP-plus:CopyrightOwnerName=creditmark owner",
    "-XMP-plus:LicensorName=creditmark licensor", "-XMP-photoshop:CaptionWriter=creditmark writer",
    "-IPTC:Writer-Editor=creditmark editor", "-IPTC:Keywords=creditmark kw", "-XMP-dc:Subject=creditmark subject",
    "-XMP-lr:HierarchicalSubject=creditmark|sub", "-Artist=creditmark artist", "-XPAuthor=creditmark xp",
    "-IPTC:CopyrightNotice=creditmark notice", "-XMP-dc:Rights=creditmark rights",
    "-XMP-iptcExt:PersonInImage=creditmark person",
    // What only "everything" removes.
    "-XMP-dc:Title=keptmark title", "-IFD0:ImageDescription=keptmark caption", "-XMP-xmp:Rating=3"};
// The same values kept where no list of tag names looks: other programs' namespaces, face
// regions, a drone's own namespace. Only the values tie them to their group.
const std::vector<std::string> kValueTags = {
    "-XMP-mediapro:Location=gpsmark city", "-XMP-xmpDM:ShotLocation=gpsmark city", "-XMP-prism:Location=gpsmark city",
    std::string("-XMP-dwc:DCDecimalLatitude=") + kLatitude, std::string("-XMP-dwc:DCDecimalLongitude=") + kLongitude,
    std::string("-XMP-skyfly:Latitude=") + kLatitude, std::string("-XMP-skyfly:Longitude=") + kLongitude,
    "-XMP-skyfly:AbsoluteAltitude=412", "-XMP-skyfly:FlightMode=gpsmark mode",
    "-XMP-dc:Identifier=serialmark body",
    "-XMP-acdsee:Keywords=creditmark kw", "-XMP-xmp:Keywords=creditmark kw", "-XMP-pdf:Keywords=creditmark kw",
    "-XMP-prism:Keyword=creditmark kw", "-XMP-mwg-kw:KeywordInfo={Hierarchy=[{Keyword=creditmark kw}]}",
    "-XMP-xmp:Author=creditmark artist", "-XMP-pdf:Author=creditmark artist",
    "-XMP-getty:Personality=creditmark person",
    "-XMP-mwg-rs:RegionInfo={AppliedToDimensions={W=64,H=48,Unit=pixel},RegionList=[{Area={X=0.5,Y=0.5,W=0.1,"
    "H=0.1,Unit=normalized},Name=creditmark person,Type=Face}]}",
    "-XMP-MP:RegionInfoMP={Regions=[{PersonDisplayName=creditmark person}]}"};

// Writes `args` into `file` with the bundled ExifTool and the drone maker's configuration.
void exiftool_write_with_drone_namespace(const std::vector<std::string>& args, const std::filesystem::path& file) {
  const std::filesystem::path config = file.parent_path() / "drone.config";
  write_file(config, kDroneConfig);
  std::vector<std::string> all = {testing::bundled_exiftool().string(), "-config", config.string(),
                                  "-overwrite_original"};
  all.insert(all.end(), args.begin(), args.end());
  all.push_back(file.string());
  ProcessOutput out = run_process("/usr/bin/perl", all);
  ASSERT_TRUE(out.success() && out.stderr_bytes.empty()) << out.stderr_bytes;
  std::filesystem::remove(config);
}

// Whether a line of a dump (group, tag) belongs to what `choice` removes, by this test's own
// reading of the groups. `maker_groups` are the maker notes' groups of the original.
bool removed_by(const std::string& choice, const std::string& group, const std::string& tag,
                const std::set<std::string>& maker_groups) {
  static const std::set<std::string> kPlaces = {"City", "State", "Country", "Sub-location", "Province-State",
                                                "Country-PrimaryLocationName", "Country-PrimaryLocationCode",
                                                "ShotLocation", "DCDecimalLatitude", "DCDecimalLongitude"};
  static const std::set<std::string> kCredits = {
      "LastKeywordXMP", "LastKeywordIPTC", "TagsList", "CatalogSets", "Categories", "SupplementalCategories",
      "ImageCreatorName", "CopyrightOwnerName", "LicensorName", "CaptionWriter", "Writer-Editor", "Keywords",
      "Subject", "HierarchicalSubject", "Artist", "XPAuthor", "XPKeywords", "CopyrightNotice", "Rights", "Copyright",
      "Creator", "By-line", "PersonInImage", "Author", "Keyword", "Personality", "RegionName",
      "RegionPersonDisplayName", "HierarchicalKeywords1"};
  // What a picture needs to show as it did: its layout, orientation and colour profile.
  static const std::set<std::string> kImage = {
      "Orientation", "XResolution", "YResolution", "ResolutionUnit", "YCbCrPositioning", "SubfileType",
      "ImageWidth", "ImageHeight", "BitsPerSample", "Compression", "PhotometricInterpretation", "SamplesPerPixel",
      "RowsPerStrip", "StripByteCounts", "PlanarConfiguration", "Predictor"};
  static const std::set<std::string> kPngImage = {"ImageWidth", "ImageHeight", "BitDepth", "ColorType",
                                                  "Compression", "Filter", "Interlace"};
  const bool c2pa = group == "JUMBF" || group == "JSON";  // the block goes whole
  if (choice == "gps") {
    return tag.starts_with("GPS") || group == "XMP-drone-dji" || group == "XMP-skyfly" || group == "RMETA" ||
           kPlaces.count(tag) || tag.starts_with("LocationShown") || c2pa ||
           ((group == "XMP-mediapro" || group == "XMP-prism") && tag == "Location");
  }
  if (choice == "serialNumbers") return tag.ends_with("SerialNumber") || tag == "OwnerName" || tag == "Identifier";
  // Nikon keeps its print settings (PrintIM) inside its maker notes.
  if (choice == "makerNotes") return maker_groups.count(group) > 0 || group == "PrintIM";
  if (choice == "keywordsAndCredit") return kCredits.count(tag) || group == "MediaJukebox" || c2pa;
  return !(group == "File" || group.starts_with("ICC") || (group == "IFD0" && kImage.count(tag)) ||
           (group == "PNG" && kPngImage.count(tag)));
}

// The dump's lines that any write may change: derived values, digests and ExifTool's own notes.
bool changes_with_any_write(const std::string& group, const std::string& tag) {
  return group == "Composite" || group == "ExifTool" || tag == "CurrentIPTCDigest" || tag == "IPTCDigest";
}

struct DumpLine {
  std::string group, tag, text;
};

// `exiftool -a -G1 -s -ee -u` of a file, without the lines any write changes (see
// metadata_dump.h).
std::vector<DumpLine> full_dump(const std::filesystem::path& file) {
  ProcessOutput out =
      exiftool_command_inner().arg("-a").arg("-G1").arg("-s").arg("-ee").arg("-u").arg(file.string()).output();
  std::vector<DumpLine> lines;
  std::istringstream text(out.stdout_bytes);
  std::string line;
  while (std::getline(text, line)) {
    if (line.size() < 3 || line[0] != '[') continue;
    const std::string group = line.substr(1, line.find(']') - 1);
    const std::string tag = testing::dump_tag(line);
    if (group == "System" || group == "XMP-x" || tag.ends_with("Offset") || tag.ends_with("Offsets") ||
        tag.ends_with("ImageStart")) {
      continue;
    }
    if (changes_with_any_write(group, tag)) continue;
    lines.push_back(DumpLine{group, tag, line});
  }
  return lines;
}

std::vector<std::string> texts(const std::vector<DumpLine>& lines) {
  std::vector<std::string> all;
  for (const DumpLine& line : lines) all.push_back(line.text);
  std::sort(all.begin(), all.end());
  return all;
}

// The maker notes' groups of a file (family 1 names under family 0 "MakerNotes").
std::set<std::string> maker_note_groups(const std::filesystem::path& file) {
  ProcessOutput out = exiftool_command_inner().arg("-a").arg("-G0:1").arg("-s").arg(file.string()).output();
  std::set<std::string> groups;
  std::istringstream text(out.stdout_bytes);
  std::string line;
  while (std::getline(text, line)) {
    if (line.starts_with("[MakerNotes:")) groups.insert(line.substr(12, line.find(']') - 12));
  }
  return groups;
}

std::string utf16(const std::string& ascii) {
  std::string wide;
  for (char c : ascii) wide += std::string{c, '\0'};
  return wide;
}

std::string exiftool_binary(const std::string& tag, const std::filesystem::path& file) {
  return exiftool_command_inner().arg("-b").arg("-" + tag).arg(file.string()).output().stdout_bytes;
}

// For every choice, over a JPEG, a TIFF and a PNG that carry every tag other programs write (a
// C2PA location block with plain keys, a drone's namespace no one lists, face regions, a Ricoh
// RMETA and a media player's segment too): the copy is exported, not refused; nothing of the
// group is left where ExifTool (embedded documents and unknown tags included) or exiv2 looks,
// nor in the copy's bytes; everything the choice doesn't cover is kept, line for line; the
// pixels, the orientation and the colour profile are the original's, "everything" included.
TEST_F(ExportPhotosTest, EachChoiceRemovesItsWholeGroupAndKeepsTheRestAndThePicture) {
  const std::filesystem::path icc = lib_ / "profile.icc";
  write_file(icc, exiftool_binary("ICC_Profile", testing::fixtures_dir() / "ExifTool.tif"));
  ASSERT_GT(std::filesystem::file_size(icc), 0u);
  const std::filesystem::path jpeg = testing::copy_fixture("Nikon.jpg", lib_ / "a");
  std::vector<std::string> tags = kGroupTags;
  tags.insert(tags.end(), kValueTags.begin(), kValueTags.end());
  tags.insert(tags.end(), {"-Orientation#=6", "-ICC_Profile<=" + icc.string()});
  exiftool_write_with_drone_namespace(tags, jpeg);
  write_file(jpeg, with_app_segments(with_c2pa_location(read_file(jpeg))));
  // A plain TIFF as image programs write it (PageNumber), tagged as a desktop's file manager does.
  const std::filesystem::path tiff = lib_ / "a" / "scan.tif";
  testing::write_tiff(tiff, testing::quadrant_image(64, 48, {200, 30, 30}, {30, 200, 30}, {30, 30, 200}, {240, 240, 240}),
                      8, true);
  exiftool_write_with_drone_namespace(
      {"-PageNumber=0 1", "-XPAuthor=creditmark xp", "-XPKeywords=creditmark xpk", "-Artist=creditmark artist",
       "-XMP-pdf:Author=creditmark artist", "-XMP-acdsee:Keywords=creditmark xpk", "-IFD0:Software=keptmark software",
       std::string("-GPSLatitude=") + kLatitude, "-GPSLatitudeRef=N", std::string("-XMP-skyfly:Latitude=") + kLatitude,
       "-ExifIFD:SerialNumber=serialmark body", "-XMP-dc:Identifier=serialmark body",
       "-ExifIFD:DateTimeOriginal=2024:05:01 10:00:00", "-XMP-dc:Title=keptmark title", "-Orientation#=8",
       "-ICC_Profile<=" + icc.string()},
      tiff);
  // A PNG with its own text chunk naming the author.
  const std::filesystem::path png = lib_ / "a" / "drawing.png";
  write_file(png, encode_png(testing::quadrant_image(40, 30, {10, 20, 30}, {250, 0, 0}, {0, 250, 0}, {0, 0, 250})));
  exiftool_write_with_drone_namespace(
      {"-PNG:Author=creditmark artist", "-XMP-dc:Creator=creditmark artist", "-XMP-dc:Subject=creditmark kw",
       "-XMP-prism:Keyword=creditmark kw", std::string("-GPSLatitude=") + kLatitude, "-GPSLatitudeRef=N",
       "-XMP-photoshop:City=gpsmark city", "-XMP-xmpDM:ShotLocation=gpsmark city",
       std::string("-XMP-dwc:DCDecimalLatitude=") + kLatitude, std::string("-XMP-skyfly:Latitude=") + kLatitude,
       "-ExifIFD:SerialNumber=serialmark body", "-XMP-dc:Identifier=serialmark body", "-XMP-dc:Title=keptmark title",
       "-ExifIFD:DateTimeOriginal=2024:05:01 10:00:00", "-Orientation#=3", "-ICC_Profile<=" + icc.string()},
      png);
  struct File {
    std::filesystem::path path;
    const char* orientation;
    bool tiff;
  };
  const std::vector<File> files = {{jpeg, "6\n", false}, {tiff, "8\n", true}, {png, "3\n", false}};
  std::vector<int64_t> ids;
  for (const File& file : files) ids.push_back(add_test_photo(*state_, file.path));
  // The originals hold what the lists don't name, where the read-back must find it by value.
  const nlohmann::json original = full_read(jpeg);
  for (const char* key : {"JUMBF:JSON:Doc1-1-1-1:Latitude", "XMP:XMP-skyfly:Main:Latitude", "APP5:RMETA:Main:Location",
                          "XML:MediaJukebox:Main:People", "XMP:XMP-mwg-rs:Main:RegionName",
                          "XMP:XMP-MP:Main:RegionPersonDisplayName", "XMP:XMP-mwg-kw:Main:HierarchicalKeywords1",
                          "XMP:XMP-getty:Main:Personality"}) {
    EXPECT_TRUE(original.contains(key)) << key << "\n" << original.dump(1);
  }
  EXPECT_EQ(full_read(png)["PNG:Main:Author"], "creditmark artist");

  for (const std::string choice : {"gps", "serialNumbers", "makerNotes", "keywordsAndCredit", "everything"}) {
    SCOPED_TRACE(choice);
    testing::TempDir dest;
    const nlohmann::ordered_json outcomes = export_photos(*state_, ids, dest.path().string(), choice_named(choice));
    for (size_t i = 0; i < files.size(); ++i) {
      const std::filesystem::path& original = files[i].path;
      SCOPED_TRACE(original.filename().string());
      ASSERT_EQ(outcomes[i]["ok"], true) << outcomes[i]["error"];
      EXPECT_FALSE(outcomes[i].contains("warning")) << outcomes[i];
      const std::filesystem::path copy = dest / outcomes[i]["exportedFilename"].get<std::string>();
      const std::set<std::string> maker_groups = maker_note_groups(original);

      // What the choice doesn't cover is kept as it was; nothing else is left. (A JPEG or PNG
      // stripped of everything gets a new EXIF block for its orientation, in ExifTool's byte
      // order and layout.)
      const bool new_exif = choice == "everything" && !files[i].tiff;
      auto compared = [&](const std::vector<DumpLine>& lines) {
        std::vector<DumpLine> left;
        for (const DumpLine& line : lines) {
          // (and a PNG's colour profile a chunk name of ExifTool's).
          if (new_exif && (line.tag == "ExifByteOrder" || line.tag == "YCbCrPositioning" ||
                           line.tag.ends_with("Resolution") || line.tag == "ResolutionUnit" ||
                           line.tag == "ProfileName")) {
            continue;
          }
          left.push_back(line);
        }
        return texts(left);
      };
      std::vector<DumpLine> kept;
      for (const DumpLine& line : full_dump(original)) {
        if (!removed_by(choice, line.group, line.tag, maker_groups)) kept.push_back(line);
      }
      EXPECT_EQ(testing::dump_changes(compared(kept), compared(full_dump(copy))), std::vector<std::string>{});

      // Neither exiv2 nor the bytes hold anything of the group.
      const std::string exiv2 = run_process("exiv2", {"-q", "-pa", copy.string()}).stdout_bytes;
      const std::string bytes = read_file(copy);
      for (const auto& [group, mark] : kMarks) {
        if (choice != group && choice != "everything") continue;
        EXPECT_EQ(exiv2.find(mark), std::string::npos) << exiv2;
        EXPECT_EQ(bytes.find(mark), std::string::npos) << mark << " at " << bytes.find(mark);
        EXPECT_EQ(bytes.find(utf16(mark)), std::string::npos) << mark;
      }
      if (choice == "gps" || choice == "everything") {
        EXPECT_EQ(exiv2.find("GPS"), std::string::npos) << exiv2;
        for (const char* value : {"987.654321", "21.25", kLatitude, kLongitude, "47,30.74"}) {
          EXPECT_EQ(bytes.find(value), std::string::npos) << value;
        }
      }
      if (choice == "makerNotes" || choice == "everything") {
        EXPECT_EQ(exiv2.find("Exif.Nikon"), std::string::npos) << exiv2;
        EXPECT_EQ(exiv2.find("Exif.MakerNote"), std::string::npos) << exiv2;
      }
      if (choice == "everything") {
        EXPECT_EQ(bytes.find("keptmark"), std::string::npos);
      }

      // The picture shows as the original does.
      EXPECT_EQ(decode_image(bytes).rgb, decode_image(read_file(original)).rgb);
      EXPECT_TRUE(exiftool_binary("ICC_Profile", copy) == read_file(icc)) << "the colour profile is not the original's";
      const std::string orientation = exiftool_command_inner().arg("-s3").arg("-n").arg("-Orientation").arg(copy.string()).output().stdout_bytes;
      EXPECT_EQ(orientation, files[i].orientation);
    }
    EXPECT_EQ(entries(dest.path()), (std::set<std::string>{"Nikon.jpg", "scan.tif", "drawing.png"}));
  }
}

// A program's own namespace, for tags no list names and ExifTool doesn't know.
constexpr const char* kRoleAppConfig = R"(%Image::ExifTool::UserDefined = (
    'Image::ExifTool::XMP::Main' => {
        roleapp => { SubDirectory => { TagTable => 'Image::ExifTool::UserDefined::roleapp' } },
    },
);
%Image::ExifTool::UserDefined::roleapp = (
    GROUPS => { 0 => 'XMP', 1 => 'XMP-roleapp', 2 => 'Other' },
    NAMESPACE => { 'roleapp' => 'http://example.com/roleapp/1.0/' },
    WRITABLE => 'string',
    Latitude => { }, Longitude => { }, AbsoluteAltitude => { }, CameraSerial => { }, HomePos => { }, Note => { },
);
1;
)";

// One file per namespace, each holding its group's value there alone (no listed tag holds it, so
// only the tag's role ties it to the group): the copy holds none of it, by ExifTool, exiv2 or its
// bytes, and keeps the other groups' tags.
TEST_F(ExportPhotosTest, EachGroupGoesWhereverItsRoleLives) {
  struct Case {
    const char* name;
    const char* choice;
    std::vector<std::string> tags;
    std::vector<std::string> gone = {"rolemark"};  // texts the copy may hold nowhere
    const char* fixture = "Canon.jpg";
  };
  const Case cases[] = {
      {"mwg-regions", "keywordsAndCredit",
       {"-XMP-mwg-rs:RegionInfo={AppliedToDimensions={W=64,H=48,Unit=pixel},RegionList=[{Area={X=0.5,Y=0.5,W=0.1,"
        "H=0.1,Unit=normalized},Name=rolemark anna,Type=Face}]}"}},
      {"mp-regions", "keywordsAndCredit", {"-XMP-MP:RegionInfoMP={Regions=[{PersonDisplayName=rolemark anna}]}"}},
      {"acdsee-keywords", "keywordsAndCredit", {"-XMP-acdsee:Keywords=rolemark kw"}},
      {"mwg-keywords", "keywordsAndCredit", {"-XMP-mwg-kw:KeywordInfo={Hierarchy=[{Keyword=rolemark kw}]}"}},
      {"xmp-keywords-author", "keywordsAndCredit", {"-XMP-xmp:Keywords=rolemark kw", "-XMP-xmp:Author=rolemark artist"}},
      {"pdf-keywords-author", "keywordsAndCredit", {"-XMP-pdf:Keywords=rolemark kw", "-XMP-pdf:Author=rolemark artist"}},
      {"prism-keyword", "keywordsAndCredit", {"-XMP-prism:Keyword=rolemark kw"}},
      {"getty-personality", "keywordsAndCredit", {"-XMP-getty:Personality=rolemark person"}},
      {"person-heard", "keywordsAndCredit", {"-XMP-iptcExt:PersonHeardName=rolemark person"}},
      {"png-author", "keywordsAndCredit", {"-PNG:Author=rolemark artist"}, {"rolemark"}, "PNG.png"},
      // A comma-joined list whose entries the subject list holds one by one.
      {"comma-joined", "keywordsAndCredit",
       {"-XMP-pdf:Keywords=rolemark A1, rolemark B1", "-XMP-dc:Subject=rolemark A1", "-XMP-dc:Subject=rolemark B1"}},
      // The same in a tag whose name says nothing: found by its parts' values.
      {"comma-joined-by-value", "keywordsAndCredit",
       {"-XMP-roleapp:Note=rolemark A1, rolemark B1", "-XMP-dc:Subject=rolemark A1",
        "-XMP-dc:Subject=rolemark B1"}},
      {"dwc-coordinates", "gps", {"-XMP-dwc:DCDecimalLatitude=47.1357", "-XMP-dwc:DCDecimalLongitude=8.2468"},
       {"47.1357", "8.2468"}},
      {"unknown-coordinates", "gps",
       {"-XMP-roleapp:Latitude=47.2468", "-XMP-roleapp:Longitude=8.1357", "-XMP-roleapp:AbsoluteAltitude=412.75"},
       {"47.2468", "8.1357", "412.75"}},
      {"mediapro-location", "gps", {"-XMP-mediapro:Location=rolemark place"}},
      {"shot-location", "gps", {"-XMP-xmpDM:ShotLocation=rolemark place"}},
      {"prism-location", "gps", {"-XMP-prism:Location=rolemark place"}},
      {"content-location", "gps", {"-IPTC:ContentLocationName=rolemark place"}},
      {"coverage", "gps", {"-XMP-dc:Coverage=rolemark place"}},
      // 4 cm from the photo's own position, across the step where four decimals round.
      {"coordinate-across-rounding", "gps", {"-GPSLatitude=47.1234496", "-GPSLatitudeRef=N", "-XMP-roleapp:HomePos=47.12345"},
       {"47.12345"}},
      // (Without the sample's maker notes, whose own serial ExifTool can't remove alone.)
      {"unknown-serial", "serialNumbers", {"-MakerNotes:all=", "-XMP-roleapp:CameraSerial=rolemark serial"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string extension = std::filesystem::path(c.fixture).extension().string();
    const std::filesystem::path file = lib_ / "a" / (std::string(c.name) + extension);
    std::filesystem::copy_file(testing::fixtures_dir() / c.fixture, file);
    std::filesystem::permissions(file, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    // Every file keeps a title; a copy stripped of one group keeps the others' tags.
    std::vector<std::string> tags = c.tags;
    tags.push_back("-XMP-dc:Title=keptmark title");
    if (std::string(c.choice) != "gps") tags.push_back("-XMP-photoshop:City=keptmark city");
    if (std::string(c.choice) != "keywordsAndCredit") tags.push_back("-XMP-dc:Subject=keptmark kw");
    if (std::string(c.choice) != "serialNumbers" && extension != ".png") tags.push_back("-ExifIFD:SerialNumber=keptmark");
    const std::filesystem::path config = lib_ / "roleapp.config";
    write_file(config, kRoleAppConfig);
    std::vector<std::string> all = {testing::bundled_exiftool().string(), "-config", config.string(),
                                    "-overwrite_original"};
    all.insert(all.end(), tags.begin(), tags.end());
    all.push_back(file.string());
    const ProcessOutput wrote = run_process("/usr/bin/perl", all);
    ASSERT_TRUE(wrote.success()) << wrote.stderr_bytes;
    std::filesystem::remove(config);
    auto kept_lines = [](const std::vector<DumpLine>& lines) {
      std::vector<std::string> kept;
      for (const DumpLine& line : lines) {
        if (line.text.find("keptmark") != std::string::npos) kept.push_back(line.text);
      }
      std::sort(kept.begin(), kept.end());
      return kept;
    };
    const std::vector<std::string> kept_before = kept_lines(full_dump(file));
    ASSERT_FALSE(kept_before.empty());

    testing::TempDir dest;
    const int64_t id = add_test_photo(*state_, file);
    const nlohmann::ordered_json outcomes = export_photos(*state_, {id}, dest.path().string(), choice_named(c.choice));
    ASSERT_EQ(outcomes[0]["ok"], true) << outcomes[0]["error"];
    const std::filesystem::path copy = dest / outcomes[0]["exportedFilename"].get<std::string>();
    const std::vector<DumpLine> after = full_dump(copy);
    const std::string exiv2 = run_process("exiv2", {"-q", "-pa", copy.string()}).stdout_bytes;
    const std::string bytes = read_file(copy);
    for (const std::string& text : c.gone) {
      for (const DumpLine& line : after) EXPECT_EQ(line.text.find(text), std::string::npos) << line.text;
      EXPECT_EQ(exiv2.find(text), std::string::npos) << exiv2;
      EXPECT_EQ(bytes.find(text), std::string::npos) << text;
    }
    for (const DumpLine& line : after) EXPECT_NE(line.group, "XMP-roleapp") << line.text;
    EXPECT_EQ(kept_lines(after), kept_before);
  }
}

}  // namespace
}  // namespace phorvex
