#include "app/src/exiftool/metadata_reader.h"

#include <gtest/gtest.h>

#include "app/src/exiftool/exiftool_command.h"
#include "app/src/exiftool/look_config.h"
#include "tests/exiftool_testing.h"

namespace phorvex {
namespace {

namespace fs = std::filesystem;
using testing::copy_fixture;
using testing::TempDir;

class MetadataReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::use_bundled_exiftool();
    reset_look_config_for_test();
  }

  std::string fixture(const std::string& name) { return copy_fixture(name, dir_.path()).string(); }

  // Runs ExifTool on a file to change its tags.
  void set_tags(const std::string& path, std::vector<std::string> args) {
    ExifToolCommand cmd = exiftool_command_inner();
    for (auto& a : args) cmd.arg(a);
    cmd.arg("-overwrite_original").arg(path);
    ASSERT_TRUE(cmd.output().success());
  }

  TempDir dir_;
};

TEST_F(MetadataReaderTest, BrandsAndRawSizes) {
  struct Case {
    const char* file;
    const char* make;
    int64_t width, height;
  };
  const Case cases[] = {
      {"Nikon.nef", "NIKON CORPORATION", 3040, 2014},   // ImageSize, no crop tags
      {"DNG.dng", "Canon", 3456, 2304},                 // DefaultCropSize
      {"FujiFilm.raf", "FUJIFILM", 4256, 1424},         // RawImageCroppedSize
      {"CanonRaw.cr3", "Canon", 6000, 4000},            // CroppedImageWidth/Height
      {"CanonRaw.cr2", "Canon", 3456, 2304},            // EXIF size covers the image size
      {"Panasonic.rw2", "Panasonic", 3648, 2736},       // EXIF size far below: ImageSize
      {"Canon1DmkIII.jpg", "Canon", 8, 8},              // not raw: ImageSize first
      {"Sony.jpg", "SONY", 8, 8},
  };
  std::vector<std::string> paths;
  for (const Case& c : cases) paths.push_back(fixture(c.file));
  std::vector<std::optional<ExifData>> read = read_batch(paths);
  ASSERT_EQ(read.size(), std::size(cases));
  for (size_t i = 0; i < read.size(); ++i) {
    ASSERT_TRUE(read[i]) << cases[i].file;
    EXPECT_EQ(read[i]->make, cases[i].make) << cases[i].file;
    EXPECT_EQ(read[i]->width, cases[i].width) << cases[i].file;
    EXPECT_EQ(read[i]->height, cases[i].height) << cases[i].file;
  }
  // The Nikon lens is a raw hex id under -n; the lens run names it. Canon's numeric code too.
  EXPECT_EQ(read[0]->lens, "AF-S DX Zoom-Nikkor 18-70mm f/3.5-4.5G IF-ED");
  EXPECT_EQ(read[0]->shutter_count, 3619);
  EXPECT_TRUE(read[0]->has_serial_numbers);
  EXPECT_EQ(read[4]->lens, "Unknown 18-55mm");
  EXPECT_EQ(read[3]->lens, "EF-M15-45mm f/3.5-6.3 IS STM");
  EXPECT_EQ(read[2]->look_name, "Provia");
  EXPECT_EQ(read[0]->date_taken, "2004:06:09 16:02:35");
  EXPECT_NE(read[0]->raw_exif_json.find("\"MakerNotes\":{"), std::string::npos);
}

TEST_F(MetadataReaderTest, OrientationSwapAndGpsSignFromComposite) {
  std::string gps = fixture("GPS.jpg");
  set_tags(gps, {"-Orientation#=6"});
  std::vector<std::optional<ExifData>> read = read_batch({gps});
  ASSERT_TRUE(read[0]);
  EXPECT_EQ(read[0]->orientation, 6);
  EXPECT_EQ(read[0]->width, 80);
  EXPECT_EQ(read[0]->height, 120);
  // The EXIF group holds the unsigned longitude; the composite one carries the west sign.
  ASSERT_TRUE(read[0]->gps_lon);
  EXPECT_NEAR(*read[0]->gps_lon, -1.91416666666667, 1e-12);
  EXPECT_NEAR(*read[0]->gps_lat, 54.9896666666667, 1e-12);
}

TEST_F(MetadataReaderTest, RecordsMatchTheirFilesWhenExifToolLeavesSomeOut) {
  std::string canon = fixture("Canon.jpg");
  std::string nikon = fixture("Nikon.jpg");
  std::string missing = (dir_.path() / "gone.jpg").string();
  std::string broken = (dir_.path() / "broken.jpg").string();
  testing::write_file(broken, "");
  std::vector<std::optional<ExifData>> read = read_batch({missing, canon, broken, nikon, missing});
  ASSERT_EQ(read.size(), 5u);
  EXPECT_FALSE(read[0]);
  ASSERT_TRUE(read[1]);
  EXPECT_EQ(read[1]->make, "Canon");
  ASSERT_TRUE(read[3]);
  EXPECT_EQ(read[3]->make, "NIKON");
  EXPECT_FALSE(read[4]);
}

TEST_F(MetadataReaderTest, EveryFileGoneIsNoRecordsNotAFailure) {
  std::vector<std::optional<ExifData>> read =
      read_batch({(dir_.path() / "a.jpg").string(), (dir_.path() / "b.jpg").string()});
  ASSERT_EQ(read.size(), 2u);
  EXPECT_FALSE(read[0]);
  EXPECT_FALSE(read[1]);
}

TEST_F(MetadataReaderTest, NamesWithInvalidUtf8MatchThroughExifToolsSubstitution) {
  fs::path odd = dir_.path() / "caf\xc3\xa9-\xff\xfe.jpg";
  fs::copy_file(testing::fixtures_dir() / "Sony.jpg", odd);
  fs::path twin_a = dir_.path() / "twin\xff.jpg";
  fs::path twin_b = dir_.path() / "twin\xfe.jpg";
  fs::copy_file(testing::fixtures_dir() / "Canon.jpg", twin_a);
  fs::copy_file(testing::fixtures_dir() / "Nikon.jpg", twin_b);
  EXPECT_EQ(exiftool_source_name(odd.string()), (dir_.path() / "caf\xc3\xa9-??.jpg").string());

  std::vector<std::optional<ExifData>> read =
      read_batch({odd.string(), twin_a.string(), twin_b.string()});
  ASSERT_TRUE(read[0]);
  EXPECT_EQ(read[0]->make, "SONY");
  // Both twins are reported as "twin?.jpg": which record is whose can't be told apart by name,
  // but ExifTool answers in argument order and both are there.
  ASSERT_TRUE(read[1] && read[2]);
  EXPECT_EQ(read[1]->make, "Canon");
  EXPECT_EQ(read[2]->make, "NIKON");

  // With one twin gone, neither gets a record: the remaining one can't be placed for sure.
  fs::remove(twin_a);
  read = read_batch({twin_a.string(), twin_b.string()});
  EXPECT_FALSE(read[0]);
  EXPECT_FALSE(read[1]);
}

TEST_F(MetadataReaderTest, SourceNameSubstitution) {
  struct Case {
    std::string in, want;
  };
  const Case cases[] = {
      {"plain/\xc3\xa9.jpg", "plain/\xc3\xa9.jpg"},
      {"a\xff\xfe" "b\xc3.jpg", "a??b?.jpg"},
      {"x\xe2\x82.jpg", "x??.jpg"},
      {"\xed\xa0\x80", "???"},            // surrogate
      {"\xef\xbf\xbe", "???"},            // U+FFFE
      {"\xef\xbf\xbd", "\xef\xbf\xbd"},   // U+FFFD is fine
      {"\xc0\xaf", "??"},                 // overlong
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
      {"\xf4\x90\x80\x80", "????"},
  };
  for (const Case& c : cases) EXPECT_EQ(exiftool_source_name(c.in), c.want);
  EXPECT_EQ(exiftool_path_arg("-x.jpg"), "./-x.jpg");
  EXPECT_EQ(exiftool_path_arg("/a/-x.jpg"), "/a/-x.jpg");
}

TEST_F(MetadataReaderTest, UnparseableOutputFailsTheRead) {
  TempDir bin;
  testing::write_exiftool_stand_in(bin.path() / "exiftool", "echo 'not json'");
  testing::ScopedEnv path("PATH", bin.path().string() + ":/usr/bin:/bin");
  BUNDLED_EXIFTOOL_PATH.reset_for_test();
  try {
    read_batch({fixture("Canon.jpg")});
    FAIL() << "expected a parse failure";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("failed to parse exiftool output: ", 0), 0u) << e.what();
  }
  testing::write_exiftool_stand_in(bin.path() / "exiftool", "exit 0");
  EXPECT_THROW(read_batch({fixture("Canon.jpg")}), Error);  // empty output with success
  testing::write_exiftool_stand_in(bin.path() / "exiftool", "echo '{}'");
  EXPECT_THROW(read_batch({fixture("Canon.jpg")}), Error);  // not an array
}

TEST_F(MetadataReaderTest, ReadMetadataFromFileOrSidecarWithKeywords) {
  std::string photo = copy_fixture("XMP.jpg", dir_.path()).string();
  fs::copy_file(testing::fixtures_dir() / "XMP.xmp", dir_.path() / "XMP.xmp");

  MetadataRead itself = read_metadata(photo, true);
  EXPECT_EQ(itself.data.make, "FUJIFILM");
  EXPECT_EQ(itself.keywords, (std::vector<std::string>{"ExifTool", "Test", "XMP"}));

  MetadataRead sidecar = read_metadata(photo, false);
  EXPECT_EQ(sidecar.data.make, "Canon");
  EXPECT_EQ(sidecar.data.model, "Canon DIGITAL IXUS 40");
  EXPECT_EQ(sidecar.keywords, (std::vector<std::string>{"test1", "&-&amp;-&"}));

  // Without a sidecar the file itself is read.
  std::string sony = fixture("Sony.jpg");
  EXPECT_EQ(read_metadata(sony, false).data.make, "SONY");
  EXPECT_EQ(sidecar_path("a/IMG_1.CR2"), "a/IMG_1.xmp");
  EXPECT_EQ(sidecar_path("a/IMG_1"), "a/IMG_1.xmp");
  EXPECT_EQ(sidecar_path("a/.hidden"), "a/.hidden.xmp");
}

TEST_F(MetadataReaderTest, NumberLikeTitlesAndKeywordsSurviveARead) {
  std::string photo = fixture("Sony.jpg");
  set_tags(photo, {"-XMP-dc:Title=1984", "-XMP-dc:Subject=2024", "-XMP-dc:Subject=true",
                   "-XMP-dc:Subject=beach", "-XMP-dc:Subject=1.50"});
  MetadataRead read = read_metadata(photo, true);
  EXPECT_EQ(read.data.title, "1984");
  EXPECT_EQ(read.keywords, (std::vector<std::string>{"2024", "true", "beach", "1.50"}));
}

TEST_F(MetadataReaderTest, EmptyAnswerNamesTheTarget) {
  // A vanished file: ExifTool prints nothing and exits with 1.
  std::string gone = (dir_.path() / "IMG_1.CR2").string();
  try {
    read_metadata(gone, true);
    FAIL() << "expected an error";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "exiftool returned nothing for " + gone);
  }
  // With an existing sidecar the message names the sidecar.
  testing::write_file(dir_.path() / "IMG_1.xmp", "");
  TempDir bin;
  testing::write_exiftool_stand_in(bin.path() / "exiftool", "echo 'Error: gone' >&2\nexit 1");
  testing::ScopedEnv path("PATH", bin.path().string() + ":/usr/bin:/bin");
  BUNDLED_EXIFTOOL_PATH.reset_for_test();
  try {
    read_metadata(gone, false);
    FAIL() << "expected an error";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "exiftool returned nothing for " + (dir_.path() / "IMG_1.xmp").string());
  }
}

TEST_F(MetadataReaderTest, ExactArgumentListsOfTheReads) {
  std::string nikon = fixture("Nikon.nef");
  std::string sony = fixture("Sony.jpg");
  std::string cr3 = fixture("CanonRaw.cr3");
  testing::ExifToolArgLog log;
  std::string config = look_config_path()->string();

  read_batch({sony, nikon, cr3});
  read_metadata(cr3, true);
  std::vector<std::vector<std::string>> want = {
      {"-config", config, "-j", "-g", "-n", sony, nikon, cr3},
      // Only the entries without a lens name, or with a raw hex id, go to the lens run.
      {"-j", "-g", "-LensID", "-LensType", "-Lens", "-LensSpec", "-LensInfo", sony, nikon},
      {"-config", config, "-j", "-g", "-n", cr3},
      {"-j", "-XMP-dc:Subject", cr3},
  };
  EXPECT_EQ(log.calls(), want);
}

TEST(LensIdTest, LooksLikeHexLensId) {
  EXPECT_TRUE(looks_like_hex_lens_id("0A 1B 2C 3D"));
  EXPECT_FALSE(looks_like_hex_lens_id("0A 1B 2C"));
  EXPECT_TRUE(looks_like_hex_lens_id("0A 1B 2C 3D 4E 5F 60 71"));
  EXPECT_FALSE(looks_like_hex_lens_id("0a 1b 2c 3x"));
  EXPECT_FALSE(looks_like_hex_lens_id("0A  1B 2C 3D"));
  EXPECT_FALSE(looks_like_hex_lens_id(" 0A 1B 2C 3D"));
  EXPECT_FALSE(looks_like_hex_lens_id("0A 1B 2C 3D "));
  EXPECT_FALSE(looks_like_hex_lens_id(""));
}

}  // namespace
}  // namespace phorvex
