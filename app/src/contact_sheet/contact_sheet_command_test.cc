/*
 * Runs generate_contact_sheet on a test catalog with one photo and checks what it leaves behind:
 * the error text, the thumbnails in the cache folder and the PDF itself. Finished sheets are read
 * back with the command-line tools pdfimages, pdftotext and pdftoppm, which must be installed.
 * Tests that need other photos add them to the catalog themselves.
 */
#include "app/src/contact_sheet/contact_sheet_command.h"

#include <gmock/gmock.h>

#include <sstream>

#include "app/platform/paths.h"
#include "app/platform/process_runner.h"
#include "app/src/editing/editing_test_support.h"
#include "app/src/images/orientation.h"
#include "app/src/thumbnails/thumbnail_name.h"
#include "tests/heic_testing.h"
#include "tests/test_images.h"
#include "tests/test_support.h"

namespace phorvex {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::error_message;
using testing::TempDir;

// The library, the thumbnail cache and the output have separate folders, so a test can assert that
// one of them stayed empty.
class ContactSheetCommandTest : public ::testing::Test {
 protected:
  // The cache folder starts empty, so the first sheet with this photo has to make its thumbnail.
  void SetUp() override {
    state_->thumbnails_dir = thumbs_.path();
    photo_ = testing::copy_fixture("Canon.jpg", lib_.path());
    id_ = testing::add_test_photo(*state_, photo_);
  }
  // Built with the same naming function as the command, from the id and the photo's path, so the
  // tests look exactly where the command writes.
  std::filesystem::path thumbnail_of(int64_t id, const std::filesystem::path& photo) {
    return thumbs_ / thumbnail_file_name(id, photo.string());
  }
  // Passes no column headers. A table draws only as many fields as there are headers, so its rows
  // here show no field texts.
  nlohmann::ordered_json run(std::vector<ContactSheetPhotoInput> photos, const std::string& format,
                             const std::string& orientation, const std::string& theme,
                             const std::string& dest) {
    return generate_contact_sheet(*state_, std::move(photos), {}, format, orientation, theme, dest);
  }

  TempDir lib_, thumbs_, out_;
  std::unique_ptr<CatalogState> state_ = testing::make_test_catalog();
  std::filesystem::path photo_;
  int64_t id_ = 0;
};

// A row with several wrong choices must report the first in the order format, orientation, theme:
// "grid", "sideways", "sepia" names only the format. "Table" and "Dark" show that case matters.
TEST_F(ContactSheetCommandTest, ChoicesAreCheckedInOrderBeforeAnythingIsWritten) {
  const std::string dest = (out_ / "s.pdf").string();
  struct Case {
    const char *format, *orientation, *theme, *message;
  } cases[] = {
      {"Table", "portrait", "light", "unknown contact sheet format: Table"},
      {"grid", "sideways", "sepia", "unknown contact sheet format: grid"},
      {"table", "Portrait", "sepia", "unknown contact sheet orientation: Portrait"},
      {"classic", "landscape", "Dark", "unknown contact sheet theme: Dark"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_message([&] { run({{id_, {"a"}, {}}}, c.format, c.orientation, c.theme, dest); }),
              c.message);
  }
  // Neither a sheet nor a thumbnail may exist, as the choices are checked before any work.
  EXPECT_TRUE(std::filesystem::is_empty(out_.path()));
  EXPECT_TRUE(std::filesystem::is_empty(thumbs_.path()));
}

// A dangling link at the name of the catalog's journal is not written through.
TEST_F(ContactSheetCommandTest, ALinkAtTheCatalogsJournalIsRefused) {
  testing::ScopedHome home;
  const std::filesystem::path data = paths::app_data_dir();
  std::filesystem::create_directories(data);
  testing::write_file(data / "catalog.sqlite", "catalog");
  const std::filesystem::path journal = data / "catalog.sqlite-journal";
  // The target doesn't exist yet. Writing through the link would create victim.pdf in the output
  // folder, which the last check would notice.
  std::filesystem::create_symlink(out_ / "victim.pdf", journal);
  EXPECT_EQ(error_message([&] { run({{id_, {"a"}, {}}}, "classic", "portrait", "light", journal.string()); }),
            "couldn't write PDF: " + journal.string() +
                " is the journal of the catalog that holds your library; choose another file");
  EXPECT_TRUE(std::filesystem::is_empty(out_.path()));
}

// Id 999 has no catalog row, so it gets no thumbnail but keeps its cell, its caption and the text
// "No preview".
TEST_F(ContactSheetCommandTest, MakesMissingThumbnailsAndDrawsUnknownIdsAsPlaceholders) {
  const std::string dest = (out_ / "s.pdf").string();
  // An existing file at the destination must be replaced, not refused.
  testing::write_file(dest, "an older sheet");
  // The same photo listed again is drawn once, in its first place with its first texts.
  EXPECT_EQ(run({{id_, {"Canon.jpg"}, {}}, {999, {"Ghost.jpg"}, {}}, {id_, {"again"}, {}}}, "classic",
                "portrait", "light", dest),
            1);
  EXPECT_TRUE(std::filesystem::exists(thumbnail_of(id_, photo_)));
  const std::string images = run_process("pdfimages", {"-list", dest}).stdout_bytes;
  // pdfimages -list prints two heading lines and then one line for each image, so three line ends
  // mean one embedded thumbnail: the ghost and the repeat add none.
  EXPECT_EQ(std::count(images.begin(), images.end(), '\n'), 2 + 1) << images;
  const std::string text = run_process("pdftotext", {dest, "-"}).stdout_bytes;
  EXPECT_THAT(text, HasSubstr("Canon.jpg"));
  EXPECT_THAT(text, HasSubstr("Ghost.jpg"));
  EXPECT_THAT(text, HasSubstr("No preview"));
  EXPECT_THAT(text, Not(HasSubstr("again")));
}

// The page rendered at 72 dots per inch (one pixel a point, from the top-left corner).
struct Raster {
  uint32_t width = 0, height = 0;
  std::string rgb;
  // Pixels lie row by row, three bytes each, and fractions are cut off: on a page 612 wide, at(68,
  // 90.2) starts at byte (90 * 612 + 68) * 3 = 165444. Nothing checks the range, so the point must
  // lie on the page.
  testing::Rgb at(double x, double y) const {
    size_t i = (size_t(y) * width + size_t(x)) * 3;
    return {uint8_t(rgb[i]), uint8_t(rgb[i + 1]), uint8_t(rgb[i + 2])};
  }
};

// Without an output name pdftoppm writes a binary PPM to its standard output: the text "P6",
// width, height and maximum, one whitespace character, then the raw pixels.
Raster render_first_page(const std::string& pdf) {
  ProcessOutput out = run_process("pdftoppm", {"-r", "72", "-f", "1", "-l", "1", pdf});
  Raster page;
  std::istringstream in(out.stdout_bytes);
  std::string magic;
  int max = 0;
  in >> magic >> page.width >> page.height >> max;
  // Takes exactly the one whitespace character after the maximum. Skipping whitespace in general
  // could swallow first pixels whose bytes look like blanks.
  in.get();
  page.rgb = out.stdout_bytes.substr(static_cast<size_t>(in.tellg()));
  EXPECT_EQ(magic, "P6");
  // For a portrait page that is 612 * 792 * 3 = 1,454,112 bytes.
  EXPECT_EQ(page.rgb.size(), size_t{page.width} * page.height * 3);
  return page;
}

// The picture has four coloured quarters, so a wrong turn or a wrong colour conversion shows at
// the sampled points. The HEIC files hold it turned by orientation 8, which orientation 6 undoes;
// the CMYK files hold it upright.
TEST_F(ContactSheetCommandTest, HeicAndCmykPhotosArePrintedUprightAndInColour) {
  const testing::Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255};
  const Image upright = testing::quadrant_image(600, 400, red, green, blue, white);
  const Image sideways = apply_orientation(upright, 8);
  std::vector<std::filesystem::path> files = {
      testing::heif_enc_file(lib_ / "IMG_0001.heic", sideways, 6),
      testing::turned_heic_file(lib_ / "IMG_0002.heic", sideways, 6),
      lib_ / "cmyk.jpg",
      lib_ / "cmyk.tif",
  };
  testing::write_file(files[2], testing::cmyk_jpeg(upright, true));
  testing::write_cmyk_tiff(files[3], upright, 8, false);
  std::vector<ContactSheetPhotoInput> photos;
  for (const auto& file : files) {
    int64_t id = testing::add_test_photo(*state_, file);
    // The command hands the catalog's orientation to the thumbnail maker, so the row must agree
    // with how each file was built before the sheet is run.
    const int64_t orientation = file.extension() == ".heic" ? 6 : 1;
    state_->db.with([&](Db& db) {
      db.prepare("UPDATE photos SET orientation = ?1 WHERE id = ?2").bind(1, orientation).bind(2, id).run();
    });
    photos.push_back({id, {file.filename().string()}, {}});
  }
  const std::string dest = (out_ / "s.pdf").string();
  ASSERT_EQ(run(photos, "classic", "portrait", "light", dest), 1);

  // Grid cells of 127.5 x 99.45 points from (36, 62), 10 apart; a 480 x 320 thumbnail fills the
  // cell's width, 85 points high, centred.
  const Raster page = render_first_page(dest);
  // The four photos fill the first row, their left edges at 36, 173.5, 311 and 448.5. The points
  // 32 and 96 across and 21 and 64 down are close to the centres of the quarters of a 127.5 x 85
  // picture, far from the blurred borders. The tolerance of 40 leaves room for JPEG loss and
  // colour conversion.
  for (size_t k = 0; k < files.size(); ++k) {
    SCOPED_TRACE(files[k].filename().string());
    const double left = 36 + k * 137.5, top = 62 + (99.45 - 85) / 2;
    EXPECT_LE(testing::colour_distance(page.at(left + 32, top + 21), red), 40);
    EXPECT_LE(testing::colour_distance(page.at(left + 96, top + 21), green), 40);
    EXPECT_LE(testing::colour_distance(page.at(left + 32, top + 64), blue), 40);
    EXPECT_LE(testing::colour_distance(page.at(left + 96, top + 64), white), 40);
  }
}

// The missing folder is reported only by the write at the end, after the thumbnail was made. The
// thumbnail stays in the cache for a later sheet, and the folder is not created.
TEST_F(ContactSheetCommandTest, AThumbnailMadeStaysWhenTheWriteFails) {
  EXPECT_EQ(error_message([&] {
              run({{id_, {}, {"x"}}}, "table", "landscape", "dark", (out_ / "gone/s.pdf").string());
            }),
            "couldn't write PDF: " + (out_ / "gone/s.pdf").string() + ": the folder " + (out_ / "gone").string() +
                " doesn't exist");
  EXPECT_TRUE(std::filesystem::exists(thumbnail_of(id_, photo_)));
  EXPECT_FALSE(std::filesystem::exists(out_ / "gone"));
}

// The command swallows the Error from make_thumbnail and goes on, so one unreadable photo doesn't
// cost the whole sheet. No file may be left under the thumbnail's name, or the next run would take
// it for a finished one.
TEST_F(ContactSheetCommandTest, APhotoWhoseThumbnailCannotBeMadeIsAPlaceholder) {
  auto broken = lib_ / "broken.jpg";
  testing::write_file(broken, "not a jpeg");
  int64_t broken_id = testing::add_test_photo(*state_, broken);
  const std::string dest = (out_ / "s.pdf").string();
  EXPECT_EQ(run({}, "classic", "portrait", "light", dest), 1);  // nothing at all: one page
  EXPECT_EQ(run({{broken_id, {"broken.jpg"}, {}}}, "classic", "portrait", "light", dest), 1);
  EXPECT_FALSE(std::filesystem::exists(thumbnail_of(broken_id, broken)));
  EXPECT_THAT(run_process("pdftotext", {dest, "-"}).stdout_bytes, HasSubstr("No preview"));
}

// Only a missing row turns into a placeholder. Renaming the column makes the query itself fail,
// and that error must reach the caller instead of yielding a sheet of placeholders.
TEST_F(ContactSheetCommandTest, AFailingQueryFailsTheCommand) {
  testing::exec_sql(*state_, "ALTER TABLE photos RENAME COLUMN orientation TO turned");
  EXPECT_THAT(error_message([&] {
                run({{id_, {}, {}}}, "classic", "portrait", "light", (out_ / "s.pdf").string());
              }),
              HasSubstr("no such column: orientation"));
  EXPECT_TRUE(std::filesystem::is_empty(out_.path()));
}

}  // namespace
}  // namespace phorvex
