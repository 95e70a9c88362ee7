/*
 * Checks the naming rule on bare paths, then the table through the same commands the application
 * uses, each time on a fresh in-memory catalog. Where the order matters, rows are first stored
 * with small hand-picked stamps through remember_open_with_app_at, because the command itself
 * stamps with the current time. Most checks compare the JSON answer, which covers order and
 * content together.
 */
#include "app/src/open_with/open_with_apps.h"

#include <gtest/gtest.h>

#include "app/src/commands/library_commands.h"
#include "tests/catalog_fixture.h"
#include "tests/test_support.h"

namespace phorvex {
namespace {

std::vector<std::string> paths_of(const nlohmann::ordered_json& answer) {
  std::vector<std::string> out;
  for (const auto& app : answer) out.push_back(app["path"].get<std::string>());
  return out;
}

// A path that names no desktop entry is shown by its stem.
TEST(OpenWithAppsTest, NamesWithoutAnEntryAreTheStemOfTheLastOrdinaryComponent) {
  testing::ScopedHome home;
  // The pairs cover skipped components (a trailing slash, "//", "/./"), the removal of just the
  // last suffix, a leading dot, and the paths that come back unchanged because no ordinary
  // component ends them.
  const std::pair<const char*, const char*> cases[] = {
      {"/nonexistent/applications/org.gnome.Loupe.desktop", "org.gnome.Loupe"},
      {"/a/Photo.Editor.desktop/", "Photo.Editor"},
      {"/a//Editor.desktop/./", "Editor"},
      {".hidden", ".hidden"},
      {"/opt/gimp", "gimp"},
      {"/", "/"},
      {"", ""},
      {".", "."},
      {"a/..", "a/.."},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(open_with_app_name(path), name) << path;
}

// The list shows an application by its desktop entry's name and keeps the entry's path as its key.
TEST(OpenWithAppsTest, NamesComeFromTheDesktopEntry) {
  testing::ScopedHome home;
  std::filesystem::path apps = home.path() / ".local/share/applications";
  std::filesystem::create_directories(apps);
  testing::write_file(apps / "fakeviewer.desktop",
                      "[Desktop Entry]\nType=Application\nName=Fake Photo Viewer\nExec=true %f\n");
  auto state = testing::memory_state();
  std::string path = (apps / "fakeviewer.desktop").string();
  // The outer braces make an array of one element; the inner pairs, each led by a string, become
  // an object.
  nlohmann::ordered_json expected = {{{"path", path}, {"name", "Fake Photo Viewer"}}};
  EXPECT_EQ(remember_open_with_app(*state, path), expected);
  EXPECT_EQ(get_open_with_apps(*state), expected);
  EXPECT_EQ(remove_open_with_app(*state, path).dump(), "[]");
}

TEST(OpenWithAppsTest, EmptyTableAnswersAnEmptyList) {
  auto state = testing::memory_state();
  // Comparing the text tells an empty array from null, which would print as "null".
  EXPECT_EQ(get_open_with_apps(*state).dump(), "[]");
}

TEST(OpenWithAppsTest, RememberingAgainMovesToTheFrontAndKeepsTheFirstName) {
  auto state = testing::memory_state();
  state->db.with([](Db& db) {
    remember_open_with_app_at(db, "/apps/viewer.desktop", 100);
    remember_open_with_app_at(db, "/apps/editor.desktop", 200);
    // The stored name is changed by hand so that a kept name can be told from one worked out
    // again, which would be "viewer".
    db.prepare("UPDATE open_with_apps SET name = 'Kept' WHERE path = '/apps/viewer.desktop'").run();
  });
  // The command stamps in nanoseconds since the epoch, far above 200, so the older viewer row
  // moves ahead of the editor.
  nlohmann::ordered_json answer = remember_open_with_app(*state, "/apps/viewer.desktop");
  EXPECT_EQ(answer.dump(),
            R"([{"path":"/apps/viewer.desktop","name":"Kept"},)"
            R"({"path":"/apps/editor.desktop","name":"editor"}])");
}

TEST(OpenWithAppsTest, NineRemembersKeepTheEightNewest) {
  auto state = testing::memory_state();
  state->db.with([](Db& db) {
    for (int i = 1; i <= 9; ++i) {
      // Stamps run from 10 to 90, so the ninth call pushes out app1 and leaves app2 as the oldest.
      remember_open_with_app_at(db, "/apps/app" + std::to_string(i) + ".desktop", i * 10);
    }
  });
  std::vector<std::string> paths = paths_of(get_open_with_apps(*state));
  ASSERT_EQ(paths.size(), 8u);
  EXPECT_EQ(paths.front(), "/apps/app9.desktop");
  EXPECT_EQ(paths.back(), "/apps/app2.desktop");
}

TEST(OpenWithAppsTest, RemovingMatchesThePathExactly) {
  auto state = testing::memory_state();
  // The trailing slash is part of the key: paths are stored as given, so removing the form without
  // it leaves the row in place.
  remember_open_with_app(*state, "/apps/viewer.desktop/");
  EXPECT_EQ(paths_of(remove_open_with_app(*state, "/apps/viewer.desktop")),
            std::vector<std::string>{"/apps/viewer.desktop/"});
  EXPECT_EQ(remove_open_with_app(*state, "/apps/viewer.desktop/").dump(), "[]");
}

TEST(OpenWithAppsTest, ClearingTheLibraryKeepsTheList) {
  auto state = testing::memory_state();
  remember_open_with_app(*state, "/apps/viewer.desktop");
  // The remembered applications are not part of what clearing the library empties, although they
  // share its catalog.
  clear_library(*state);
  EXPECT_EQ(paths_of(get_open_with_apps(*state)), std::vector<std::string>{"/apps/viewer.desktop"});
}

TEST(OpenWithAppsTest, UnreadableRowFailsTheWholeListing) {
  auto state = testing::memory_state();
  state->db.with([](Db& db) {
    // The name of the second row is a blob holding the byte FF. The good row has the higher stamp
    // and is read first, so the test also shows that no partial list is answered.
    db.execute_batch("INSERT INTO open_with_apps VALUES ('/ok', 'ok', 2), ('/bad', x'FF', 1)");
  });
  EXPECT_THROW(get_open_with_apps(*state), Error);
}

}  // namespace
}  // namespace phorvex
