#include "app/src/editing/export_photos.h"

#include <gtest/gtest.h>

#include "app/src/core/error.h"
#include "app/src/editing/editing_test_support.h"
#include "app/src/catalog/write_mode.h"
#include "app/src/exiftool/exiftool_command.h"
#include "tests/exiftool_testing.h"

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

  TempDir lib_, out_;
  std::unique_ptr<CatalogState> state_ = testing::make_test_catalog();
};

TEST_F(ExportPhotosTest, CollidingNamesAreNumbered) {
  int64_t first = add("Canon.jpg", "a", "IMG_0001.JPG");
  int64_t second = add("Nikon.jpg", "b", "IMG_0001.JPG");
  write_file(out_ / "IMG_0001 (2).JPG", "someone else's");
  auto outcomes = run({first, second, 42});
  EXPECT_EQ(outcomes.dump(),
            "[{\"photoId\":1,\"ok\":true,\"exportedFilename\":\"IMG_0001.JPG\",\"error\":null},"
            "{\"photoId\":2,\"ok\":true,\"exportedFilename\":\"IMG_0001 (3).JPG\",\"error\":null},"
            "{\"photoId\":42,\"ok\":false,\"exportedFilename\":null,"
            "\"error\":\"Query returned no rows\"}]");
  EXPECT_EQ(read_file(out_ / "IMG_0001.JPG"), read_file(lib_ / "a" / "IMG_0001.JPG"));
  EXPECT_EQ(read_file(out_ / "IMG_0001 (3).JPG"), read_file(lib_ / "b" / "IMG_0001.JPG"));
  EXPECT_EQ(read_file(out_ / "IMG_0001 (2).JPG"), "someone else's");
}

TEST_F(ExportPhotosTest, GpsStripLeavesNoPositionInTheCopy) {
  int64_t id = add("GPS.jpg", "a", "GPS.jpg");
  ASSERT_TRUE(has_gps(tags_of(lib_ / "a" / "GPS.jpg")));
  StripOptionsInput strip;
  strip.gps = true;
  {
    testing::ExifToolArgLog log;
    EXPECT_EQ(run({id}, strip)[0]["ok"], true);
    EXPECT_EQ(log.calls(), (std::vector<Args>{
                               {"-overwrite_original", "-GPS*=", (out_ / "GPS.jpg").string()},
                               {"-j", "-a", "-G0:1", "-e", (out_ / "GPS.jpg").string()}}));
  }
  EXPECT_FALSE(has_gps(tags_of(out_ / "GPS.jpg")));
  EXPECT_TRUE(has_gps(tags_of(lib_ / "a" / "GPS.jpg")));  // the library's file is untouched
}

TEST_F(ExportPhotosTest, StripTable) {
  StripOptionsInput all_groups{true, true, true, true, false};
  EXPECT_EQ(strip_arguments(all_groups),
            (Args{"-overwrite_original", "-GPS*=", "-*SerialNumber=", "-MakerNotes:all=",
                  "-Copyright=", "-Artist=", "-XMP-dc:Creator=", "-IPTC:By-line=",
                  "-XMP-dc:Subject=", "-IPTC:Keywords="}));
  StripOptionsInput everything{true, false, true, false, true};
  EXPECT_EQ(strip_arguments(everything), (Args{"-overwrite_original", "-all="}));
  EXPECT_TRUE(strip_arguments(StripOptionsInput{}).empty());
  StripOptionsInput serials;
  serials.serial_numbers = true;
  EXPECT_EQ(strip_arguments(serials), (Args{"-overwrite_original", "-*SerialNumber="}));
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
  struct Case {
    const char* fixture;
    StripOptionsInput strip;
    const char* error;
  };
  const Case cases[] = {
      {"Canon1DmkIII.jpg", serials,
       "couldn't strip metadata: still in the copy: serial numbers (Canon:SerialNumber, "
       "Canon:InternalSerialNumber); ExifTool cannot remove single maker-note tags"},
      {"Canon.jpg", serials,
       "couldn't strip metadata: still in the copy: serial numbers (Canon:SerialNumber); "
       "ExifTool cannot remove single maker-note tags"},
      {"DNG.dng", everything,
       "couldn't strip metadata: still in the copy: serial numbers (IFD0:CameraSerialNumber), "
       "keywords and credit (IFD0:Artist); ExifTool cannot remove the base EXIF of this kind of file"},
      {"CanonRaw.cr2", everything,
       "couldn't strip metadata: still in the copy: serial numbers (Canon:SerialNumber), the camera "
       "owner's name (Canon:OwnerName), maker notes (Canon:MacroMode, Canon:SelfTimer, Canon:Quality, "
       "Canon:CanonFlashMode, Canon:ContinuousDrive and 131 more); ExifTool cannot remove the maker "
       "notes of this kind of file"},
      {"CanonRaw.cr3", everything,
       "couldn't strip metadata: still in the copy: serial numbers (Canon:InternalSerialNumber, "
       "ExifIFD:SerialNumber, ExifIFD:LensSerialNumber), maker notes (Canon:CompressorVersion, "
       "Canon:MacroMode, Canon:SelfTimer, Canon:Quality, Canon:CanonFlashMode and 289 more); "
       "ExifTool cannot remove the maker notes or the base EXIF of this kind of file"},
      {"PhaseOne.iiq", everything,
       "couldn't strip metadata: still in the copy: serial numbers (PhaseOne:SerialNumber), maker "
       "notes (PhaseOne:RawData, PhaseOne:CameraOrientation, PhaseOne:SensorWidth, "
       "PhaseOne:SensorHeight, PhaseOne:SensorLeftMargin and 24 more); ExifTool cannot remove the "
       "maker notes of this kind of file"},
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
    EXPECT_EQ(log.calls(),
              (std::vector<Args>{{"-tagsFromFile", side.string(), "-all:all",
                                  "-overwrite_original", (out_ / "Canon.jpg").string()}}));
  }
  EXPECT_EQ(tags_of(out_ / "Canon.jpg")["XMP-dc:Title"], "From sidecar");
  set_write_mode(*state_, "direct");
  testing::ExifToolArgLog log;
  EXPECT_EQ(run({id})[0]["exportedFilename"], "Canon (2).jpg");
  EXPECT_TRUE(log.calls().empty());  // no merge, no strip
  EXPECT_FALSE(tags_of(out_ / "Canon (2).jpg").contains("XMP-dc:Title"));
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
  EXPECT_EQ(outcome["error"].get<std::string>().rfind(
                "couldn't strip metadata: exiftool failed: Error: Not a valid JPG", 0),
            0u)
      << outcome["error"];
  int64_t merged = add("Canon.jpg", "b", "Canon.jpg");
  write_file(lib_ / "b" / "Canon.xmp",
             "<?xpacket begin=''?><x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
             "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description");
  outcome = run({merged})[0];
  EXPECT_EQ(outcome["error"].get<std::string>().rfind(
                "couldn't merge sidecar into export: exiftool failed: Warning: XMP format error", 0),
            0u)
      << outcome["error"];
  EXPECT_TRUE(std::filesystem::is_empty(out_.path()));
  std::filesystem::remove(lib_ / "a" / "notes.jpg");
  outcome = run({text})[0];
  EXPECT_EQ(outcome["error"], "couldn't copy file: No such file or directory");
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

TEST_F(ExportPhotosTest, DestinationMustBeAFolder) {
  int64_t id = add("Canon.jpg", "a", "Canon.jpg");
  write_file(out_ / "file", "x");
  for (const auto& dest : {out_ / "file", out_ / "missing"}) {
    try {
      export_photos(*state_, {id}, dest.string(), StripOptionsInput{});
      ADD_FAILURE() << dest;
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), "Destination folder doesn't exist");
    }
  }
}

}  // namespace
}  // namespace phorvex
