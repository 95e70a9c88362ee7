/*
 * Checks how an application's path or id becomes a display name, using entries written into
 * temporary user and system data folders. The fixture points the environment at those folders
 * before each test body runs, and desktop_entry_name reads it on every call. No installed
 * application can therefore affect the results.
 */
#include "app/platform/desktop_entry.h"

#include <gtest/gtest.h>

#include "tests/exiftool_testing.h"
#include "tests/test_support.h"

namespace phorvex {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;

// A temporary HOME whose data folder holds the given entries, and system data folders that hold
// one more; the user's language is German where an entry has a German name.
class DesktopEntryTest : public ::testing::Test {
 protected:
  // Only the folders are created here; each test writes the entries it needs through entry().
  void SetUp() override {
    fs::create_directories(user_apps_);
    fs::create_directories(system_apps_);
  }
  void entry(const fs::path& folder, const std::string& file, const std::string& text) {
    testing::write_file(folder / file, text);
  }

  testing::ScopedHome home_;
  testing::TempDir system_;
  // Members are initialized in order of declaration, so system_ has to stand above this line,
  // which uses its path.
  ScopedEnv data_dirs_{"XDG_DATA_DIRS", system_.path().string()};
  ScopedEnv language_{"LANGUAGE", "de_DE"};
  ScopedEnv lc_all_{"LC_ALL", "", true};
  fs::path user_apps_ = home_.path() / ".local/share/applications";
  fs::path system_apps_ = system_.path() / "applications";
};

TEST_F(DesktopEntryTest, NameOfAnEntryByPathOrById) {
  // This entry has a French name but no German one, so the plain Name is expected.
  entry(user_apps_, "fakeviewer.desktop",
        "[Desktop Entry]\nType=Application\nName=Fake Viewer\nName[fr]=Visionneuse\nExec=true %f\n");
  // The id contains dots of its own; only a final ".desktop" counts as the suffix, so
  // "display-im6.q16" still gets one added.
  entry(user_apps_, "display-im6.q16.desktop",
        "# comment\n[Desktop Entry]\nType=Application\nName=ImageMagick (Q16)\n"
        "Name[de]=ImageMagick (Anzeige)\nExec=display %f\n");
  // The second group has a Name too, which must not be taken for the application's.
  entry(system_apps_, "chromium.desktop",
        "[Desktop Entry]\nVersion=1.0\nName=Chromium Web Browser\nExec=chromium %U\n"
        "[Desktop Action new-window]\nName=Neues Fenster\n");
  entry(user_apps_, "noname.desktop", "[Desktop Entry]\nType=Application\nExec=true\n");
  entry(user_apps_, "emptyname.desktop", "[Desktop Entry]\nName=\nExec=true\n");
  // This is a valid key file, but it is refused for lacking the "Desktop Entry" group, even though
  // it has a Name.
  entry(user_apps_, "nogroup.desktop", "[Other]\nName=Not An Entry\n");
  entry(user_apps_, "broken.desktop", "this is not a key file\n");

  // An absolute path is loaded directly and a bare id is searched for in the data folders.
  // "applications/fakeviewer.desktop" is neither, since it holds a slash without starting with
  // one, so it gives no name although such a file exists below the data folder.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {(user_apps_ / "fakeviewer.desktop").string(), "Fake Viewer"},
      {"fakeviewer", "Fake Viewer"},
      {"fakeviewer.desktop", "Fake Viewer"},
      {"display-im6.q16", "ImageMagick (Anzeige)"},
      {(system_apps_ / "chromium.desktop").string(), "Chromium Web Browser"},
      {"chromium", "Chromium Web Browser"},
      {"noname", std::nullopt},
      {"emptyname", std::nullopt},
      {"nogroup", std::nullopt},
      {"broken", std::nullopt},
      {"missing", std::nullopt},
      {(user_apps_ / "missing.desktop").string(), std::nullopt},
      {"applications/fakeviewer.desktop", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [app, name] : cases) EXPECT_EQ(desktop_entry_name(app), name) << app;
}

// The same id is asked for twice: first only the system folder has it, then the user's entry,
// searched first, wins. The changed answer also shows that names are not cached between calls.
TEST_F(DesktopEntryTest, TheUsersEntryHidesTheSystemOne) {
  entry(system_apps_, "viewer.desktop", "[Desktop Entry]\nName=System Viewer\n");
  EXPECT_EQ(desktop_entry_name("viewer"), "System Viewer");
  entry(user_apps_, "viewer.desktop", "[Desktop Entry]\nName=My Viewer\n");
  EXPECT_EQ(desktop_entry_name("viewer"), "My Viewer");
}

}  // namespace
}  // namespace phorvex
