#include "app/src/contact_sheet/contact_sheet_command.h"

#include <gmock/gmock.h>

#include "app/platform/process_runner.h"
#include "app/src/editing/editing_test_support.h"
#include "app/src/thumbnails/thumbnail_name.h"
#include "tests/test_support.h"

namespace phorvex {
namespace {

using ::testing::HasSubstr;
using testing::error_message;
using testing::TempDir;

class ContactSheetCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state_->thumbnails_dir = thumbs_.path();
    photo_ = testing::copy_fixture("Canon.jpg", lib_.path());
    id_ = testing::add_test_photo(*state_, photo_);
  }
  std::filesystem::path thumbnail_of(int64_t id, const std::filesystem::path& photo) {
    return thumbs_ / thumbnail_file_name(id, photo.string());
  }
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
  EXPECT_TRUE(std::filesystem::is_empty(out_.path()));
  EXPECT_TRUE(std::filesystem::is_empty(thumbs_.path()));
}

TEST_F(ContactSheetCommandTest, MakesMissingThumbnailsAndDrawsUnknownIdsAsPlaceholders) {
  const std::string dest = (out_ / "s.pdf").string();
  testing::write_file(dest, "an older sheet");
  // The same photo twice: the second lookup finds the thumbnail the first one made.
  EXPECT_EQ(run({{id_, {"Canon.jpg"}, {}}, {999, {"Ghost.jpg"}, {}}, {id_, {"again"}, {}}}, "classic",
                "portrait", "light", dest),
            1);
  EXPECT_TRUE(std::filesystem::exists(thumbnail_of(id_, photo_)));
  const std::string images = run_process("pdfimages", {"-list", dest}).stdout_bytes;
  EXPECT_EQ(std::count(images.begin(), images.end(), '\n'), 2 + 2) << images;
  const std::string text = run_process("pdftotext", {dest, "-"}).stdout_bytes;
  EXPECT_THAT(text, HasSubstr("Ghost.jpg"));
  EXPECT_THAT(text, HasSubstr("No preview"));
}

TEST_F(ContactSheetCommandTest, AThumbnailMadeStaysWhenTheWriteFails) {
  EXPECT_EQ(error_message([&] {
              run({{id_, {}, {"x"}}}, "table", "landscape", "dark", (out_ / "gone/s.pdf").string());
            }),
            "couldn't write PDF: No such file or directory");
  EXPECT_TRUE(std::filesystem::exists(thumbnail_of(id_, photo_)));
  EXPECT_FALSE(std::filesystem::exists(out_ / "gone"));
}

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
