/*
 * Tests maker notes from the inside out: field choice and formatting on hand-written records, the
 * JSON form, then fixture files read through the bundled ExifTool, and last the command that
 * starts from a catalog row. The fixture class selects that ExifTool before each of its tests and
 * gives each a temporary folder. The record and JSON tests start no process.
 */
#include "app/src/makernotes/maker_notes_command.h"

#include <gtest/gtest.h>

#include "app/src/catalog/catalog_schema.h"
#include "tests/exiftool_testing.h"

namespace phorvex {
namespace {

using Fields = std::vector<MakerNoteField>;

// Fixes the arguments that only matter for the focus box, so the tests below vary just brand and
// record.
MakerNoteInfo from_record(const std::string& brand, const std::string& json) {
  return maker_notes_from_record(brand, parse_exif_json(json), std::nullopt, 1, "x.jpg");
}

TEST(MakerNotesTest, FieldsInTableOrderWithValueFormatting) {
  // The record lists its tags in another order than the table, and "Other" has no row: the result
  // must follow the table and drop it.
  EXPECT_EQ(from_record("Nikon", R"({"ShutterCount":12345,"VRMode":"On","FocusMode":"AF-S","Other":"x"})").fields,
            (Fields{{"Focus mode", "AF-S"}, {"Vibration reduction", "On"}, {"Shutter count", "12345"}}));
  // The delimiter j is needed because the JSON itself contains )" after Velvia, which would end a
  // plain raw string early.
  EXPECT_EQ(from_record("Fujifilm", R"j({"FilmMode":"F2/Fujichrome (Velvia)","PictureMode":"Aperture-priority AE"})j").fields,
            (Fields{{"Shooting mode", "Aperture-priority AE"}, {"Film simulation", "Velvia"}}));
  EXPECT_EQ(from_record("Sony", R"({"CreativeStyle":"Standard; Contrast +1"})").fields,
            (Fields{{"Creative style", "Standard"}}));
  EXPECT_EQ(from_record("Olympus", R"({"PictureMode":"Vivid; 2"})").fields, (Fields{{"Picture mode", "Vivid"}}));
  // The counterpart of the Olympus case: for this brand PictureMode is a shooting mode, so the
  // part after the semicolon must survive.
  EXPECT_EQ(from_record("Ricoh/Pentax", R"({"PictureMode":"Program; 1/3 EV steps"})").fields,
            (Fields{{"Shooting mode", "Program; 1/3 EV steps"}}));
  EXPECT_EQ(from_record("Sony", R"({"CreativeStyle":" ; "})").fields, (Fields{{"Creative style", " ; "}}));
  // Covers each kind of value in one record: false and the numbers become text, while null, the
  // array and the object give no row. The shutter count is 2^64, one step beyond the unsigned
  // 64-bit range, and must keep all its digits.
  EXPECT_EQ(from_record("Canon", R"({"MacroMode":false,"FlashMode":1.50,"FocusMode":-3,"ShutterCount":18446744073709551616,
                                     "AFAreaMode":null,"ContinuousDrive":[1],"ImageStabilization":{"a":1}})")
                .fields,
            (Fields{{"Focus mode", "-3"}, {"Flash mode", "1.5"}, {"Macro mode", "false"},
                    {"Shutter count", "18446744073709551616"}}));
  // FocusMode is in the record but not in Leica's table, so it must not appear.
  EXPECT_EQ(from_record("Leica", R"({"WhiteBalance":"Auto","FocusDistance":"1.5 m","FocusMode":"AF"})").fields,
            (Fields{{"White balance", "Auto"}, {"Focus distance", "1.5 m"}}));
  // A brand without a table of its own would use Nikon's; every brand here has one.
  MakerNoteInfo empty = from_record("Canon", "[]");
  EXPECT_EQ(empty, (MakerNoteInfo{"Canon", {}, std::nullopt}));
}

TEST(MakerNotesTest, JsonForm) {
  MakerNoteInfo info{"Nikon", {{"Focus mode", "AF-S"}}, FocusPoint{45, 45, 10, 10.5}};
  // The exact text also pins the key order: the ordered JSON type keeps x, y, w, h as inserted,
  // where sorted keys would give h, w, x, y. Whole doubles print with ".0".
  EXPECT_EQ(maker_note_json(info).dump(),
            R"({"brand":"Nikon","fields":[{"label":"Focus mode","value":"AF-S"}],"focus":{"x":45.0,"y":45.0,"w":10.0,"h":10.5}})");
  EXPECT_EQ(maker_note_json(MakerNoteInfo{}).dump(), R"({"brand":null,"fields":[],"focus":null})");
}

class MakerNotesReadTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::use_bundled_exiftool(); }
  testing::TempDir dir_;
};

TEST_F(MakerNotesReadTest, ReadsFixtures) {
  std::string nikon = testing::copy_fixture("Nikon.nef", dir_.path()).string();
  MakerNoteInfo n = read_maker_notes(nikon, "NIKON CORPORATION", "NIKON D70", 1);
  EXPECT_EQ(n.brand, "Nikon");
  EXPECT_EQ(n.fields, (Fields{{"Focus mode", "AF-S"}, {"AF area mode", "Single Area"},
                              {"Shooting mode", "Single-Frame"}, {"Flash mode", "Did Not Fire"},
                              {"Shutter count", "3619"}}));

  std::string canon = testing::copy_fixture("Canon1DmkIII.jpg", dir_.path()).string();
  MakerNoteInfo c = read_maker_notes(canon, "Canon", "Canon EOS-1D Mark III", 1);
  ASSERT_TRUE(c.focus);
  // The expected numbers fit a 3888 x 2592 frame with offsets from its centre: x is (1944 + 311 -
  // 56) / 3888 = 56.5586 percent, y is (1296 + 277 - 84) / 2592 = 57.4460 percent.
  EXPECT_NEAR(c.focus->x, 56.5586, 1e-4);  // point 13: x 311, y -277 (flipped), 112 x 168
  EXPECT_NEAR(c.focus->y, 57.4460, 1e-4);
  EXPECT_NEAR(c.focus->w, 2.8807, 1e-4);
  EXPECT_NEAR(c.focus->h, 6.4815, 1e-4);

  std::string fuji = testing::copy_fixture("FujiFilm.raf", dir_.path()).string();
  MakerNoteInfo f = read_maker_notes(fuji, "FUJIFILM", "FinePix S5Pro", 1);
  // Index 3 holds the film simulation only because focus mode, AF mode and shooting mode, the rows
  // before it, all have a value in this fixture.
  EXPECT_EQ(f.fields[3], (MakerNoteField{"Film simulation", "Provia"}));
}

TEST_F(MakerNotesReadTest, ExactArgumentsAndNoRunWithoutABrand) {
  std::string sony = testing::copy_fixture("Sony.jpg", dir_.path()).string();
  testing::ExifToolArgLog log;
  // The file exists and could be read, so the empty log shows that the missing brand alone
  // prevents the run.
  EXPECT_EQ(read_maker_notes(sony, "Apple", std::nullopt, 1), MakerNoteInfo{});
  EXPECT_EQ(read_maker_notes(sony, std::nullopt, std::nullopt, 1), MakerNoteInfo{});
  EXPECT_TRUE(log.calls().empty());
  read_maker_notes(sony, "SONY", "DSC-F828", 1);
  // A single inner list proves there was one run. "-m" comes from the shared read command, ahead
  // of the arguments added for maker notes, and the path goes last.
  EXPECT_EQ(log.calls(), (std::vector<std::vector<std::string>>{
                             {"-m", "-j", "-MakerNotes:all", "-ImageWidth", "-ImageHeight", "-ExifImageWidth",
                              "-ExifImageHeight", "-RawImageFullWidth", "-RawImageFullHeight", sony}}));
}

// A file that went, or links that lead round in a circle, are named for what they are before
// any run; a run that fails carries ExifTool's own words.
TEST_F(MakerNotesReadTest, FailuresNameTheirCause) {
  namespace fs = std::filesystem;
  const fs::path dir = dir_.path();
  // A symbolic link stores its target as text, so the first link can name a file that does not
  // exist yet; the second closes the circle.
  fs::create_symlink(dir / "loop-b.jpg", dir / "loop-a.jpg");
  fs::create_symlink(dir / "loop-a.jpg", dir / "loop-b.jpg");
  fs::create_symlink(dir / "removed.jpg", dir / "dangling.jpg");
  testing::write_file(dir / "not-a-folder", "x");
  testing::write_file(dir / "empty.jpg", "");
  struct Case {
    const char* file;
    std::string error;
  };
  // The first three reach "gone" by different routes: no such name, a link whose target is absent,
  // and a path that runs through a regular file as if it were a folder.
  const Case cases[] = {
      {"gone.jpg", "the file is gone"},
      {"dangling.jpg", "the file is gone"},
      {"not-a-folder/IMG_1.JPG", "the file is gone"},
      {"loop-a.jpg", "the file is a symbolic link loop"},
      {"empty.jpg", "the file is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    try {
      read_maker_notes((dir / c.file).string(), "Canon", std::nullopt, 1);
      // This failure is not fatal and does not throw, so the remaining cases still run.
      ADD_FAILURE() << "expected an error";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
  }
}

TEST_F(MakerNotesReadTest, CommandReadsThePhotoFromTheCatalog) {
  std::string nikon = testing::copy_fixture("Nikon.nef", dir_.path()).string();
  Db db = Db::open_memory();
  run_schema(db);
  run_column_migrations(db);
  db.execute_batch("INSERT INTO folders (id, path, name) VALUES (1, '/p', 'p')");
  Statement insert = db.prepare(
      "INSERT INTO photos (id, folder_id, path, filename, extension, imported_at, make, model, orientation) "
      "VALUES (7, 1, ?1, 'Nikon.nef', 'nef', 0, 'NIKON CORPORATION', 'NIKON D70', 6)");
  insert.bind(1, nikon).run();
  // The path of photo 8 names no file made by this test; its make has no brand, so the command
  // must answer before looking at the file.
  db.execute_batch("INSERT INTO photos (id, folder_id, path, filename, extension, imported_at, make) "
                   "VALUES (8, 1, '/p/x.heic', 'x.heic', 'heic', 0, 'Apple')");
  CatalogState state(dir_.path(), std::move(db));

  nlohmann::ordered_json answer = get_maker_notes(state, 7);
  EXPECT_EQ(answer["brand"], "Nikon");
  // Shutter count is the seventh Nikon row but lands at index 4, because the two rows this fixture
  // has no value for are skipped.
  EXPECT_EQ(answer["fields"][4]["value"], "3619");
  EXPECT_EQ(get_maker_notes(state, 8).dump(), R"({"brand":null,"fields":[],"focus":null})");
  try {
    get_maker_notes(state, 99);
    FAIL() << "expected an error";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Photo not found");
  }
}

}  // namespace
}  // namespace phorvex
