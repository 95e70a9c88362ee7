/*
 * Runs setup_app with a fake shell under a scoped home folder and checks what it leaves behind on
 * disk, in AppState, in the process-wide cells and in the shell's call log. Tests that need an
 * earlier state, such as old thumbnails or a damaged catalog, put it in the data folder before the
 * call.
 */
#include "app/src/startup/setup_app.h"

#include <gtest/gtest.h>

#include <set>

#include "app/platform/fake_shell.h"
#include "app/platform/paths.h"
#include "app/src/catalog/settings.h"
#include "app/src/exiftool/exiftool_command.h"
#include "tests/test_support.h"

namespace phorvex {
namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

// The cells outlive a test, so they are reset on both sides of it. Otherwise APP_HANDLE could
// still point to the destroyed FakeShell of an earlier test.
class SetupAppTest : public ::testing::Test {
 protected:
  SetupAppTest() { reset_cells(); }
  ~SetupAppTest() override { reset_cells(); }
  static void reset_cells() {
    APP_HANDLE.reset_for_test();
    BUNDLED_EXIFTOOL_PATH.reset_for_test();
  }
  // Members are destroyed in reverse order, so state_ and the catalog it owns go before home_.
  testing::ScopedHome home_;
  FakeShell shell_;
  AppState state_;
};

TEST_F(SetupAppTest, FirstStartPreparesEverythingInOrder) {
  setup_app(shell_, state_);
  fs::path data = paths::app_data_dir();
  EXPECT_EQ(data, home_.path() / ".local/share/com.kestrane.app");
  EXPECT_TRUE(fs::is_regular_file(data / "catalog.sqlite"));
  EXPECT_TRUE(fs::is_directory(data / "thumbnails"));

  CatalogState* catalog = state_.catalog();
  ASSERT_NE(catalog, nullptr);
  EXPECT_EQ(catalog->thumbnails_dir, data / "thumbnails");
  catalog->db.with([](Db& db) {
    EXPECT_EQ(get_setting(db, "keyword_sets_migrated"), "1");
    // SQLite keeps this setting per connection, so it is read on the connection that commands will
    // use; a new one would prove nothing.
    auto fk = db.prepare("PRAGMA foreign_keys");
    EXPECT_TRUE(fk.step());
    EXPECT_EQ(fk.get_int64(0), 1);
  });
  EXPECT_EQ(APP_HANDLE.get(), std::optional<Shell*>(&shell_));
  auto exiftool = BUNDLED_EXIFTOOL_PATH.get();
  ASSERT_TRUE(exiftool);
  EXPECT_EQ(fs::path(*exiftool), paths::resource_dir() / "exiftool" / "exiftool");

  EXPECT_EQ(shell_.log(), (Texts{"register_service_provider", "install_service_provider",
                                 "set_menu_bar", "set_menu_handler"}));
  ASSERT_TRUE(shell_.menu_bar());
  // The click runs the handler that setup_app installed, which shows that the menu is connected as
  // well as displayed.
  shell_.click_menu("import_folder");
  ASSERT_EQ(shell_.events().size(), 1u);
  EXPECT_EQ(shell_.events()[0].name, "menu://import-folder");
}

TEST_F(SetupAppTest, OffTheMainThreadTheServicesProviderIsSkipped) {
  shell_.set_main_thread(false);
  setup_app(shell_, state_);
  EXPECT_EQ(shell_.log(), (Texts{"set_menu_bar", "set_menu_handler"}));
}

TEST_F(SetupAppTest, StaleThumbnailsAreCleanedOthersKept) {
  fs::path thumbnails = paths::app_data_dir() / "thumbnails";
  fs::create_directories(thumbnails);
  // "12.jpg" has only digits before its suffix and goes, while the "-" in the second name keeps
  // it. ".jpg" has nothing before the suffix, and "12.JPG" fails because the match is
  // case-sensitive.
  const Texts names = {"12.jpg", "7-00000000000000ff.jpg", "12.jpg.tmp-501-3", "x.jpg.tmp-1",
                       ".jpg", "12.JPG", "notes.txt", "\xFF.jpg.tmp-1"};
  for (const auto& name : names) testing::write_file(thumbnails / name, "x");
  // Matches by name, but is a folder.
  fs::create_directories(thumbnails / "3.jpg.tmp-dir");

  setup_app(shell_, state_);
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(thumbnails)) left.insert(entry.path().filename().string());
  // The invalid-UTF-8 name is skipped, and only files are deleted.
  EXPECT_EQ(left, (std::set<std::string>{"7-00000000000000ff.jpg", ".jpg", "12.JPG", "notes.txt",
                                          "\xFF.jpg.tmp-1", "3.jpg.tmp-dir"}));
}

TEST_F(SetupAppTest, FileThatIsNotADatabaseStopsStartNamingTheCatalog) {
  fs::path data = paths::app_data_dir();
  fs::create_directories(data);
  testing::write_file(data / "catalog.sqlite", std::string(2048, 'x'));
  try {
    setup_app(shell_, state_);
    FAIL() << "expected an error";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "Phorvex couldn't open the catalog of your library at " +
                                         (data / "catalog.sqlite").string() + ": file is not a database");
  }
  // The catalog is opened right after the data folder is made, so its failure leaves every later
  // step undone: no thumbnail folder, no handle, no shell calls.
  EXPECT_EQ(state_.catalog(), nullptr);
  EXPECT_FALSE(fs::exists(data / "thumbnails"));
  EXPECT_FALSE(APP_HANDLE.is_set());
  EXPECT_EQ(shell_.log(), Texts{});
}

TEST_F(SetupAppTest, SecondStartKeepsTheCatalog) {
  setup_app(shell_, state_);
  state_.catalog()->db.with([](Db& db) { set_setting(db, "write_mode", "direct"); });
  // Stands for a new process: empty cells, a new shell and a new state, with the same home and so
  // the same catalog file.
  reset_cells();
  FakeShell shell;
  AppState state;
  setup_app(shell, state);
  state.catalog()->db.with([](Db& db) { EXPECT_EQ(get_setting(db, "write_mode"), "direct"); });
}

}  // namespace
}  // namespace phorvex
