// The outputs a user points at a path (a CSV text, a contact sheet, an export folder) never land
// on the program's own files: pointed at the catalog, each is refused and the library is intact.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/platform/paths.h"
#include "app/src/catalog/catalog_schema.h"
#include "app/src/catalog/catalog_state.h"
#include "app/src/core/program_files.h"
#include "app/src/contact_sheet/contact_sheet_command.h"
#include "app/src/editing/export_photos.h"
#include "app/src/editing/text_file.h"
#include "tests/catalog_fixture.h"
#include "tests/test_support.h"

namespace phorvex {
namespace {

namespace fs = std::filesystem;

// Each attempt must fail with an exact message, so both the reason for the refusal and the path
// shown to the user are pinned.
TEST(ProgramFilesOutputsTest, TheCatalogIsNeverAnOutput) {
  testing::ScopedHome home;
  fs::create_directories(thumbnail_folder());
  const std::string catalog = catalog_file().string();
  CatalogState state(thumbnail_folder(), open_catalog(catalog));
  state.db.with([&](Db& db) {
    run_schema(db);
    run_column_migrations(db);
    const int64_t folder = testing::add_folder(db, "/photos");
    testing::add_photo(db, folder, "/photos/IMG_1.jpg");
  });
  // Taken after the schema and the photo row are written, so a later difference can only come from
  // the attempts below.
  const std::string before = testing::read_file(catalog);
  // A harmless name that leads to the catalog: the refusal has to follow the link, not compare
  // path texts.
  const std::string link = (home.path() / "sheet.pdf").string();
  fs::create_symlink(catalog, link);

  const std::string what = " is the catalog that holds your library; choose another file";
  EXPECT_EQ(testing::error_message([&] { write_text_file(catalog, "id,title\n"); }),
            "couldn't write file: " + catalog + what);
  // The log beside the catalog is refused too, and the message names it as the log rather than as
  // the catalog.
  EXPECT_EQ(testing::error_message([&] { write_text_file(catalog + "-wal", "id,title\n"); }),
            "couldn't write file: " + catalog +
                "-wal is the write-ahead log of the catalog that holds your library; choose another file");
  // The message repeats the destination as given, so for the link it shows sheet.pdf and not the
  // catalog's path.
  for (const std::string& dest : {catalog, link}) {
    EXPECT_EQ(testing::error_message([&] {
                generate_contact_sheet(state, {{1, {"IMG_1.jpg"}, {}}}, {}, "classic", "portrait", "light", dest);
              }),
              "couldn't write PDF: " + dest + what);
  }
  EXPECT_EQ(testing::error_message([&] { export_photos(state, {1}, catalog, {}); }),
            "The export destination " + catalog + " is the catalog that holds your library; choose another folder");
  // An export takes a folder, so the catalog's own folder is the likelier slip; it gets its own
  // wording.
  EXPECT_EQ(testing::error_message([&] { export_photos(state, {1}, paths::app_data_dir().string(), {}); }),
            "The export destination " + paths::app_data_dir().string() +
                " is the folder that holds the catalog of your library; choose another folder");

  // The catalog is as it was and still opens with its photo.
  EXPECT_EQ(testing::read_file(catalog), before);
  // Checked before the catalog is reopened, so that the new connection can't account for a log
  // found here.
  EXPECT_FALSE(fs::exists(catalog + "-wal"));
  Db reopened = open_catalog(catalog);
  Statement photo = reopened.prepare("SELECT path FROM photos");
  ASSERT_TRUE(photo.step());
  EXPECT_EQ(photo.get_text(0), "/photos/IMG_1.jpg");
}

}  // namespace
}  // namespace phorvex
