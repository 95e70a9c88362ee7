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
  std::vector<std::optional<MetadataRead>> read = read_batch(paths);
  ASSERT_EQ(read.size(), std::size(cases));
  for (size_t i = 0; i < read.size(); ++i) {
    ASSERT_TRUE(read[i]) << cases[i].file;
    EXPECT_EQ(read[i]->data.make, cases[i].make) << cases[i].file;
    EXPECT_EQ(read[i]->data.width, cases[i].width) << cases[i].file;
    EXPECT_EQ(read[i]->data.height, cases[i].height) << cases[i].file;
  }
  // The Nikon lens is a raw hex id under -n; the read's printed name names it. Canon's numeric
  // code too.
  EXPECT_EQ(read[0]->data.lens, "AF-S DX Zoom-Nikkor 18-70mm f/3.5-4.5G IF-ED");
  EXPECT_EQ(read[0]->data.shutter_count, 3619);
  EXPECT_TRUE(read[0]->data.has_serial_numbers);
  EXPECT_EQ(read[4]->data.lens, "Unknown 18-55mm");
  EXPECT_EQ(read[3]->data.lens, "EF-M15-45mm f/3.5-6.3 IS STM");
  EXPECT_EQ(read[2]->data.look_name, "Provia");
  EXPECT_EQ(read[0]->data.date_taken, "2004:06:09 16:02:35");
  EXPECT_NE(read[0]->data.raw_exif_json.find("\"MakerNotes\":{"), std::string::npos);
}

TEST_F(MetadataReaderTest, OrientationSwapAndGpsSignFromComposite) {
  std::string gps = fixture("GPS.jpg");
  set_tags(gps, {"-Orientation#=6"});
  std::vector<std::optional<MetadataRead>> read = read_batch({gps});
  ASSERT_TRUE(read[0]);
  EXPECT_EQ(read[0]->data.orientation, 6);
  EXPECT_EQ(read[0]->data.width, 80);
  EXPECT_EQ(read[0]->data.height, 120);
  // The EXIF group holds the unsigned longitude; the composite one carries the west sign.
  ASSERT_TRUE(read[0]->data.gps_lon);
  EXPECT_NEAR(*read[0]->data.gps_lon, -1.91416666666667, 1e-12);
  EXPECT_NEAR(*read[0]->data.gps_lat, 54.9896666666667, 1e-12);
}

TEST_F(MetadataReaderTest, RecordsMatchTheirFilesWhenExifToolLeavesSomeOut) {
  std::string canon = fixture("Canon.jpg");
  std::string nikon = fixture("Nikon.jpg");
  std::string missing = (dir_.path() / "gone.jpg").string();
  std::string broken = (dir_.path() / "broken.jpg").string();
  testing::write_file(broken, "");
  std::vector<std::optional<MetadataRead>> read = read_batch({missing, canon, broken, nikon, missing});
  ASSERT_EQ(read.size(), 5u);
  EXPECT_FALSE(read[0]);
  ASSERT_TRUE(read[1]);
  EXPECT_EQ(read[1]->data.make, "Canon");
  ASSERT_TRUE(read[3]);
  EXPECT_EQ(read[3]->data.make, "NIKON");
  EXPECT_FALSE(read[4]);
}

TEST_F(MetadataReaderTest, EveryFileGoneIsNoRecordsNotAFailure) {
  std::vector<std::optional<MetadataRead>> read =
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

  std::vector<std::optional<MetadataRead>> read =
      read_batch({odd.string(), twin_a.string(), twin_b.string()});
  ASSERT_TRUE(read[0]);
  EXPECT_EQ(read[0]->data.make, "SONY");
  // Both twins are reported as "twin?.jpg": which record is whose can't be told apart by name,
  // but ExifTool answers in argument order and both are there.
  ASSERT_TRUE(read[1] && read[2]);
  EXPECT_EQ(read[1]->data.make, "Canon");
  EXPECT_EQ(read[2]->data.make, "NIKON");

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

  // The sidecar's keywords and editable fields win; the camera stays the photo's.
  MetadataRead sidecar = read_metadata(photo, false);
  EXPECT_EQ(sidecar.data.make, "FUJIFILM");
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

TEST_F(MetadataReaderTest, AFileThatWentIsNamedAndAnEmptyAnswerNamesTheTarget) {
  // A vanished file is named for what happened before any run; its sidecar alone doesn't stand
  // in for it.
  std::string gone = (dir_.path() / "IMG_1.CR2").string();
  testing::write_file(dir_.path() / "IMG_1.xmp", "");
  for (bool itself : {true, false}) {
    EXPECT_EQ(testing::error_message([&] { read_metadata(gone, itself); }), "the file is gone");
  }
  // ExifTool silent about a file that is there.
  std::string there = (dir_.path() / "IMG_2.CR2").string();
  testing::write_file(there, "x");
  TempDir bin;
  testing::write_exiftool_stand_in(bin.path() / "exiftool", "echo 'Error: unreadable' >&2\nexit 1");
  testing::ScopedEnv path("PATH", bin.path().string() + ":/usr/bin:/bin");
  BUNDLED_EXIFTOOL_PATH.reset_for_test();
  for (bool itself : {true, false}) {
    EXPECT_EQ(testing::error_message([&] { read_metadata(there, itself); }),
              "exiftool returned nothing for " + there);
  }
}

TEST_F(MetadataReaderTest, ExactArgumentListsOfTheReads) {
  std::string nikon = fixture("Nikon.nef");
  std::string sony = fixture("Sony.jpg");
  std::string cr3 = fixture("CanonRaw.cr3");
  testing::ExifToolArgLog log;
  std::string config = look_config_path()->string();

  std::string side = (dir_.path() / "CanonRaw.XMP").string();
  testing::write_file(side, "");
  read_batch({sony, nikon, cr3});
  read_metadata(cr3, true);
  read_batch({sony, cr3}, Sidecars::kRead);
  std::vector<std::vector<std::string>> want = {
      // The lens names come from the same record (the configuration prints them): no lens run.
      {"-config", config, "-use", "MWG", "-m", "-j", "-g", "-n", sony, nikon, cr3},
      // Keywords come from the same record: no run of their own.
      {"-config", config, "-use", "MWG", "-m", "-j", "-g", "-n", cr3},
      // A sidecar is read in the same run as its photo.
      {"-config", config, "-use", "MWG", "-m", "-j", "-g", "-n", sony, cr3, side},
  };
  EXPECT_EQ(log.calls(), want);
}

TEST_F(MetadataReaderTest, KeywordsAndCreditsComeFromTheSameRecord) {
  struct Case {
    const char* file;
    std::vector<std::string> keywords;
    std::optional<std::string> copyright, artist;
  };
  const Case cases[] = {
      {"XMP.jpg", {"ExifTool", "Test", "XMP"}, "Copyright 2004 Phil Harvey", "Phil Harvey"},
      // An XMP subject wins over the IPTC keywords ("jambalaya").
      {"ExifTool.jpg", {"ExifTool", "Test", "XMP"}, "Copyright 2004 Phil Harvey", "Phil Harvey"},
      // Without an XMP subject the IPTC keywords are the list; the credits are its IPTC
      // CopyrightNotice and By-line.
      {"IPTC.jpg", {"ExifTool", "Test", "IPTC"}, "Copyright 2004 Phil Harvey", "Phil Harvey"},
      {"GPS.jpg", {"Communications"}, "ian Britton - FreeFoto.com", "Ian Britton"},
      {"Sony.jpg", {}, std::nullopt, std::nullopt},
  };
  std::vector<std::string> paths;
  for (const Case& c : cases) paths.push_back(fixture(c.file));
  testing::ExifToolArgLog log;
  std::vector<std::optional<MetadataRead>> read = read_batch(paths);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].file);
    ASSERT_TRUE(read[i]);
    EXPECT_EQ(read[i]->keywords, cases[i].keywords);
    EXPECT_EQ(read[i]->data.copyright, cases[i].copyright);
    EXPECT_EQ(read[i]->data.artist, cases[i].artist);
  }
  // One run over every file: nothing per file.
  std::vector<std::string> main_run = {"-config", look_config_path()->string(), "-use", "MWG", "-m", "-j", "-g", "-n"};
  main_run.insert(main_run.end(), paths.begin(), paths.end());
  std::vector<std::vector<std::string>> calls = log.calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0], main_run);
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(MetadataReaderTest, ASidecarGivesItsEditableFieldsAndKeywordsOverThePhotos) {
  std::string photo = fixture("GPS.jpg");
  std::string plain = fixture("Sony.jpg");
  // Named with another letter case than the photo's expected "GPS.xmp".
  std::string side = (dir_.path() / "GPS.XMP").string();
  ExifToolCommand make = exiftool_command_inner();
  make.arg("-o").arg(side).arg("-XMP-dc:Title=From the sidecar").arg("-XMP-dc:Subject=side")
      .arg("-XMP-xmp:Rating=4").arg("-XMP-tiff:Make=Sidecar maker").arg(photo);
  ASSERT_TRUE(make.output().success());

  std::vector<std::optional<MetadataRead>> read = read_batch({photo, plain}, Sidecars::kRead);
  ASSERT_TRUE(read[0] && read[1]);
  EXPECT_EQ(read[0]->data.title, "From the sidecar");
  EXPECT_EQ(read[0]->data.rating, 4);
  EXPECT_EQ(read[0]->keywords, std::vector<std::string>{"side"});
  // What the sidecar doesn't have, and what isn't editable, is the photo's.
  EXPECT_EQ(read[0]->data.artist, "Ian Britton");
  EXPECT_EQ(read[0]->data.make, "FUJIFILM");
  EXPECT_EQ(read[0]->data.width, 120);
  EXPECT_NE(read[0]->data.raw_exif_json.find("\"SourceFile\":\"" + photo + "\""), std::string::npos);
  EXPECT_EQ(read[1]->data.make, "SONY");

  // Without sidecars the photo's own values.
  read = read_batch({photo}, Sidecars::kIgnore);
  EXPECT_EQ(read[0]->data.title, "Communications");
  EXPECT_EQ(read[0]->keywords, std::vector<std::string>{"Communications"});
  EXPECT_EQ(read_metadata(photo, false).data.title, "From the sidecar");
  EXPECT_EQ(read_metadata(photo, true).data.title, "Communications");
}

TEST_F(MetadataReaderTest, ARecordHoldingOnlyExifToolsErrorIsNoRecord) {
  // The files are there; what ExifTool says of them is the stand-in's.
  const std::string d = dir_.path().string();
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) testing::write_file(dir_.path() / name, "x");
  const std::string error_only =
      R"({"SourceFile":")" + d + R"(/a.jpg","ExifTool":{"ExifToolVersion":13.64,"Error":"Error opening file"},)"
      R"("File":{"FileName":"a.jpg","Directory":")" + d + R"("}})";
  const std::string with_data =
      R"({"SourceFile":")" + d + R"(/b.jpg","ExifTool":{"Error":"File format error"},)"
      R"("File":{"FileName":"b.jpg","FileSize":12},"EXIF":{"Make":"Canon"}})";
  const std::string plain =
      R"({"SourceFile":")" + d + R"(/c.jpg","File":{"FileName":"c.jpg"},"EXIF":{"Make":"Nikon"}})";
  TempDir bin;
  testing::write_exiftool_stand_in(bin.path() / "exiftool",
                                   "echo '[" + error_only + "," + with_data + "," + plain + "]'");
  testing::ScopedEnv path("PATH", bin.path().string() + ":/usr/bin:/bin");
  BUNDLED_EXIFTOOL_PATH.reset_for_test();
  std::vector<std::optional<MetadataRead>> read = read_batch({d + "/a.jpg", d + "/b.jpg", d + "/c.jpg"});
  EXPECT_FALSE(read[0]);
  ASSERT_TRUE(read[1] && read[2]);
  EXPECT_EQ(read[1]->data.make, "Canon");  // some of it could be read
  EXPECT_EQ(read[2]->data.make, "Nikon");
  EXPECT_EQ(testing::error_message([&] { read_metadata(d + "/a.jpg", true); }),
            "exiftool could not read " + d + "/a.jpg: Error opening file");
}

// A raw lens code is named by the printed name the read's configuration gives, in the same run;
// the lens run (for a read without the configuration) gives the same names.
TEST_F(MetadataReaderTest, RawLensCodesArePrintedNames) {
  struct Case {
    const char* file;
    std::optional<std::string> lens;
  };
  const Case cases[] = {
      {"Pentax.jpg", "Sigma AF 10-20mm F4-5.6 EX DC"},                 // "3 44" under -n
      {"OlympusE1.jpg", "Olympus Zuiko Digital 14-54mm F2.8-3.5"},     // "0 05 00"
      {"Nikon.nef", "AF-S DX Zoom-Nikkor 18-70mm f/3.5-4.5G IF-ED"},  // a hex id
      {"Sigma.x3f", "Sigma 15-30mm F3.5-4.5 EX DG Aspherical"},
      {"Sony.jpg", std::nullopt},  // no lens tag at all
  };
  std::vector<std::string> paths;
  for (const Case& c : cases) paths.push_back(fixture(c.file));
  testing::ExifToolArgLog log;
  std::vector<std::optional<MetadataRead>> read = read_batch(paths);
  EXPECT_EQ(log.calls().size(), 1u);
  const std::map<std::string, std::string> run = resolve_lens_names(paths);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].file);
    ASSERT_TRUE(read[i]);
    EXPECT_EQ(read[i]->data.lens, cases[i].lens);
    auto named = run.find(paths[i]);
    EXPECT_EQ(named == run.end() ? std::nullopt : std::optional<std::string>(named->second), cases[i].lens);
    // The catalog keeps what ExifTool read from the file, not the configuration's own tag.
    EXPECT_EQ(read[i]->data.raw_exif_json.find("PhorvexLensName"), std::string::npos);
  }
}

TEST(LensIdTest, LooksLikeRawLensCode) {
  struct Case {
    const char* text;
    bool raw;
  };
  const Case cases[] = {
      {"3 44", true},          {"0 05 00", true},       {"18 70 3.5 4.5", true},
      {"0A 1B 2C 3D", true},   {"3  44", true},         {"44", false},
      {"", false},             {" ", false},            {"3 44mm", false},
      {"3. 44", false},        {"3 .5", false},         {"1.2.3 4", false},
      {"EF 50 1.8", false},    {"Sigma 3 44", false},   {"18-55 3.5", false},
  };
  for (const Case& c : cases) EXPECT_EQ(looks_like_raw_lens_code(c.text), c.raw) << c.text;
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
