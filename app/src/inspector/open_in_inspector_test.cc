/*
 * Drives the road from opened paths to the Inspector window with real files in a temporary folder
 * and a FakeShell that logs the calls it gets. The tests check three results together: the list
 * left in InspectorState, the paths that became allowed, and the order of the shell calls. Taking
 * the list plays the part of the window's page, and it is what switches later opens from storing
 * to events. Since the window is created by a spawned task, tests wait for its log line before
 * they go on.
 */
#include "app/src/inspector/open_in_inspector.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/platform/fake_shell.h"
#include "app/src/core/error.h"
#include "app/src/startup/setup_app.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace phorvex {
namespace {

using Texts = std::vector<std::string>;

// The log line holds the title and the first two sizes passed to create_window, not the last two.
const char* const kWindowCreated = "create_window inspector Phorvex Inspector 1180x760";

// A folder "shoot" holding IMG_10.JPG, img_2.jpg, IMG_1.jpg, .hidden.jpg, notes.txt and a
// sub-folder named sub.jpg.
class InspectorRoadTest : public ::testing::Test {
 protected:
  InspectorRoadTest() : folder_(dir_.path() / "shoot") {
    // The name passes the extension check, so only the file type keeps this folder out of a
    // listing. The call creates "shoot" as well.
    fs::create_directories(folder_ / "sub.jpg");
    for (const char* name : {"IMG_10.JPG", "img_2.jpg", "IMG_1.jpg", ".hidden.jpg", "notes.txt"}) {
      testing::write_file(folder_ / name, "x");
    }
  }

  std::string at(const std::string& name) const { return (folder_ / name).string(); }

  // The shell's log once the window task (if any) has run.
  Texts settled_log(FakeShell& shell, bool expect_window) {
    // Bringing the window forward is the last step of open_inspector_window, so that line shows
    // the task is done. The wait ends after 500 rounds of 5 ms, about 2.5 seconds, and the log is
    // then returned as it is for the caller's comparison to fail. A line left by an earlier open
    // ends the wait at once.
    for (int i = 0; expect_window && i < 500; ++i) {
      for (const std::string& line : shell.log()) {
        if (line.rfind("bring_forward", 0) == 0) return shell.log();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return shell.log();
  }

  // Must stay ahead of folder_, which is built from its path: members are initialised in the order
  // of declaration.
  testing::TempDir dir_;
  fs::path folder_;
};

TEST_F(InspectorRoadTest, DecidesWhatTheInspectorShows) {
  struct Case {
    const char* what;
    Texts opened;
    std::optional<InspectorFiles> shown;
  };
  // The number in each expected list is the index of the opened file after sorting: IMG_10.JPG
  // comes after 1 and 2, so it starts at 2. Lists of several files keep the given order, repeats
  // included, and start at 0.
  const Case cases[] = {
      {"one file: its folder in natural order",
       {at("IMG_10.JPG")},
       InspectorFiles{{at("IMG_1.jpg"), at("img_2.jpg"), at("IMG_10.JPG")}, 2, "shoot"}},
      {"a repeated separator finds the file all the same",
       {(folder_.string() + "//./img_2.jpg")},
       InspectorFiles{{at("IMG_1.jpg"), at("img_2.jpg"), at("IMG_10.JPG")}, 1, "shoot"}},
      {"an unsupported file alone", {at("notes.txt")}, InspectorFiles{{at("notes.txt")}, 0, std::nullopt}},
      {"a hidden file alone", {at(".hidden.jpg")}, InspectorFiles{{at(".hidden.jpg")}, 0, std::nullopt}},
      {"two files as given", {at("notes.txt"), at("IMG_10.JPG")},
       InspectorFiles{{at("notes.txt"), at("IMG_10.JPG")}, 0, std::nullopt}},
      {"two files and a folder", {at("notes.txt"), at("sub.jpg"), at("notes.txt")},
       InspectorFiles{{at("notes.txt"), at("notes.txt")}, 0, std::nullopt}},
      {"a file and a folder count as one file", {at("sub.jpg"), at("img_2.jpg")},
       InspectorFiles{{at("IMG_1.jpg"), at("img_2.jpg"), at("IMG_10.JPG")}, 1, "shoot"}},
      {"a folder only", {at("sub.jpg")}, std::nullopt},
      {"missing files", {at("gone.jpg"), at("gone2.jpg")}, std::nullopt},
      {"nothing", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeShell shell;
    // A fresh state for each case, since allowed paths are never removed and would carry over into
    // the checks below.
    InspectorState state;
    open_in_inspector(shell, state, c.opened);
    Texts log = settled_log(shell, c.shown.has_value());
    EXPECT_EQ(state.take(), c.shown);
    if (!c.shown) {
      // When there is nothing to show, the shell must not be called at all.
      EXPECT_TRUE(log.empty());
      continue;
    }
    EXPECT_EQ(log, (Texts{kWindowCreated, "bring_forward inspector"}));
    for (const std::string& path : c.shown->paths) EXPECT_TRUE(state.allowed(path)) << path;
    // Some cases open this folder, but what isn't listed must not become readable.
    EXPECT_FALSE(state.allowed(at("sub.jpg")));
    // In these cases a list of three is the expanded folder, which makes IMG_1.jpg readable though
    // it wasn't opened itself. The shorter lists don't contain it, so it must stay refused.
    EXPECT_EQ(c.shown->paths.size() == 3, state.allowed(at("IMG_1.jpg")));
  }
}

// HEIF photos under each of their names page with the rest of their folder.
TEST_F(InspectorRoadTest, HeifPhotosAreListedWithTheirFolder) {
  // These join the fixture's three photos. By number the order is 1, 2, 3, 4, 5, 10, which puts
  // IMG_4.HIF at index 3.
  for (const char* name : {"IMG_3.heif", "IMG_4.HIF", "IMG_5.heic"}) testing::write_file(folder_ / name, "x");
  FakeShell shell;
  InspectorState state;
  open_in_inspector(shell, state, {at("IMG_4.HIF")});
  settled_log(shell, true);
  EXPECT_EQ(state.take(), (InspectorFiles{{at("IMG_1.jpg"), at("img_2.jpg"), at("IMG_3.heif"), at("IMG_4.HIF"),
                                           at("IMG_5.heic"), at("IMG_10.JPG")},
                                          3, "shoot"}));
}

TEST_F(InspectorRoadTest, TheListIsWrittenWithItsThreeKeys) {
  // The quotes inside the first path must come out escaped, and a list without a folder name has
  // null there.
  EXPECT_EQ(inspector_files_json({{"/a/b \"c\".jpg", "/a/d.jpg"}, 1, "a"}),
            R"({"paths":["/a/b \"c\".jpg","/a/d.jpg"],"start":1,"folder":"a"})");
  EXPECT_EQ(inspector_files_json({{"/a.jpg"}, 0, std::nullopt}), R"({"paths":["/a.jpg"],"start":0,"folder":null})");
}

TEST_F(InspectorRoadTest, AnOpenWindowGetsTheEventAndNothingIsPending) {
  FakeShell shell;
  InspectorState state;
  open_in_inspector(shell, state, {at("IMG_1.jpg")});
  settled_log(shell, true);
  ASSERT_TRUE(state.take());  // the page has taken its first list
  EXPECT_EQ(take_inspector_files(state).text, "null");

  // The window exists and its list has been taken, so offer answers kEvent. The shell calls are
  // made before open_in_inspector returns, and no wait is needed.
  open_in_inspector(shell, state, {at("notes.txt"), at("IMG_1.jpg")});
  Texts log = shell.log();
  // Stops the test before the next comparison steps back two lines from the end of a shorter log.
  ASSERT_GE(log.size(), 2u);
  std::string payload = inspector_files_json({{at("notes.txt"), at("IMG_1.jpg")}, 0, std::nullopt});
  EXPECT_EQ(Texts(log.end() - 2, log.end()),
            (Texts{"emit_to inspector inspector://files " + payload, "bring_forward inspector"}));
  EXPECT_EQ(take_inspector_files(state).text, "null");
}

TEST_F(InspectorRoadTest, TakeAnswersTheListOnceThenNull) {
  FakeShell shell;
  InspectorState state;
  open_in_inspector(shell, state, {at("img_2.jpg")});
  settled_log(shell, true);
  EXPECT_EQ(take_inspector_files(state).text,
            inspector_files_json({{at("IMG_1.jpg"), at("img_2.jpg"), at("IMG_10.JPG")}, 1, "shoot"}));
  // The first take emptied the state, so a page that asks again must not get the old list back.
  EXPECT_EQ(take_inspector_files(state).text, "null");
}

// A list handed over while the new window's page is still loading replaces the stored one and
// brings the window forward; no event goes to a page that isn't listening yet. A window created
// anew starts over.
TEST_F(InspectorRoadTest, ListsBeforeThePageTookItsFirstOneAreNotLost) {
  FakeShell shell;
  InspectorState state;
  open_in_inspector(shell, state, {at("IMG_1.jpg")});
  settled_log(shell, true);
  open_in_inspector(shell, state, {at("notes.txt"), at("img_2.jpg")});
  // The first bring_forward comes from the window task, the second from the open that found the
  // window waiting. There is no second create_window.
  EXPECT_EQ(shell.log(), (Texts{kWindowCreated, "bring_forward inspector", "bring_forward inspector"}));
  EXPECT_EQ(state.take(), (InspectorFiles{{at("notes.txt"), at("img_2.jpg")}, 0, std::nullopt}));

  // The take above cleared the waiting flag. With the window gone, the next open must store its
  // list again instead of answering with an event.
  shell.close_window("inspector");
  open_in_inspector(shell, state, {at("notes.txt")});
  // settled_log would return at once here, because the log already holds bring_forward lines of
  // the first window; the number of lines is watched instead.
  for (int i = 0; i < 500 && shell.log().size() < 6; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  open_in_inspector(shell, state, {at("IMG_10.JPG"), at("IMG_1.jpg")});
  EXPECT_EQ(state.take(), (InspectorFiles{{at("IMG_10.JPG"), at("IMG_1.jpg")}, 0, std::nullopt}));
  // Each open in this test met either no window or a page that hadn't taken its list, so none may
  // have sent the event.
  for (const auto& event : shell.events()) EXPECT_NE(event.name, "inspector://files");
}

TEST_F(InspectorRoadTest, ASecondWindowThatCannotBeCreatedIsReportedOnStandardError) {
  FakeShell shell;
  // Occupies the label, so the creation inside open_inspector_window fails and its error text is
  // printed.
  shell.create_window("inspector", "Phorvex Inspector", 1180, 760, 760, 480);
  ::testing::internal::CaptureStderr();
  open_inspector_window(shell);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "could not open the inspector window: a window with label `inspector` already exists\n");
}

TEST_F(InspectorRoadTest, PathsThatAreNotUtf8AreDroppedWithOneLine) {
  // The byte FF can't occur in UTF-8. In the message it appears as U+FFFD, the bytes EF BF BD.
  const std::string bad = (folder_ / "bad\xFF.jpg").string();
  testing::write_file(bad, "x");
  FakeShell shell;
  InspectorState state;
  ::testing::internal::CaptureStderr();
  open_in_inspector(shell, state, {bad});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "could not inspect a path that is not valid UTF-8: " + at("bad\xEF\xBF\xBD.jpg") + "\n");
  EXPECT_TRUE(shell.log().empty());
  // Neither the replacement text nor the raw path may become readable.
  EXPECT_FALSE(state.allowed(at("bad\xEF\xBF\xBD.jpg")));
  EXPECT_FALSE(state.allowed(bad));

  // With a valid file beside it, the valid one shows; the listing never names the other.
  ::testing::internal::CaptureStderr();
  // The bad path is dropped before the files are counted, so IMG_1.jpg counts as one file and
  // expands to its folder. The listing leaves out the bad name by a check of its own.
  open_in_inspector(shell, state, {bad, at("IMG_1.jpg")});
  ::testing::internal::GetCapturedStderr();
  settled_log(shell, true);
  EXPECT_EQ(state.take(), (InspectorFiles{{at("IMG_1.jpg"), at("img_2.jpg"), at("IMG_10.JPG")}, 0, "shoot"}));
  EXPECT_FALSE(state.allowed(at("bad\xEF\xBF\xBD.jpg")));
}

TEST_F(InspectorRoadTest, AddFolderAsksTheMainWindowToImportTheFullPath) {
  FakeShell shell;
  InspectorState state;
  open_in_inspector(shell, state, {at("IMG_1.jpg")});
  settled_log(shell, true);
  // Replaces the waiting list, but the paths of the first one stay allowed, which the call for
  // img_2.jpg below relies on.
  open_in_inspector(shell, state, {at("notes.txt"), at(".hidden.jpg")});  // a later list

  // Only the lines added after this point are compared, whatever the opens above have logged.
  const size_t before = shell.log().size();
  inspector_add_folder(shell, state, at("img_2.jpg"));  // from the earlier list
  Texts log = shell.log();
  EXPECT_EQ(Texts(log.begin() + before, log.end()),
            (Texts{"emit_to main inspector://import-folder \"" + folder_.string() + "\"", "bring_forward main"}));

  EXPECT_EQ(testing::error_message([&] { inspector_add_folder(shell, state, at("sub.jpg")); }),
            "This file wasn't opened in the inspector");
  // The trailing space makes it another text, and the allowed set compares exact text.
  EXPECT_EQ(testing::error_message([&] { inspector_add_folder(shell, state, at("IMG_1.jpg ")); }),
            "This file wasn't opened in the inspector");

  // A relative path given on its own has no folder to import.
  const fs::path old_cwd = fs::current_path();
  fs::current_path(folder_);
  // From inside the folder the bare names are found as regular files and recorded just as they are
  // written.
  open_in_inspector(shell, state, {"notes.txt", "IMG_1.jpg"});
  // The working directory belongs to the whole process, so it is put back at once. The call below
  // works on the text of the path and doesn't need it.
  fs::current_path(old_cwd);
  EXPECT_EQ(testing::error_message([&] { inspector_add_folder(shell, state, "notes.txt"); }),
            "This file has no folder");

}

// Closing the main window while the Inspector stays open must not strand the folder: the main
// window opens again and the folder goes to it.
TEST_F(InspectorRoadTest, AddFolderOpensAClosedMainWindowFirst) {
  FakeShell shell;
  InspectorState state;
  open_in_inspector(shell, state, {at("IMG_1.jpg")});
  settled_log(shell, true);
  // Takes "main" out of the window labels, which is what makes inspector_add_folder show the main
  // window first.
  shell.close_window("main");

  const size_t before = shell.log().size();
  inspector_add_folder(shell, state, at("IMG_1.jpg"));
  Texts log = shell.log();
  // The order counts: the window has to be shown before the event is addressed to it.
  EXPECT_EQ(Texts(log.begin() + before, log.end()),
            (Texts{"show_main_window", "emit_to main inspector://import-folder \"" + folder_.string() + "\"",
                   "bring_forward main"}));
  // The Inspector window stays, and the main window is listed after it because it was added again.
  EXPECT_EQ(shell.window_labels(), (Texts{"inspector", "main"}));
}

// Adds no percent-encoding, so it suits only paths without characters that need it.
std::string file_uri(const std::string& path) { return "file://" + path; }

TEST_F(InspectorRoadTest, ServicesRequestsDoNothingBeforeSetUpThenOpenTheFiles) {
  testing::ScopedHome home;
  FakeShell shell;
  AppState state;
  // The handle is shared by the whole process; it is cleared so that the request below runs as it
  // would before set-up.
  APP_HANDLE.reset_for_test();
  inspect_files_service(state, {file_uri(at("IMG_1.jpg"))});
  EXPECT_TRUE(shell.log().empty());
  EXPECT_FALSE(state.inspector().take());

  setup_app(shell, state);
  // Set-up may have written lines of its own, so the folder-only request is checked by an
  // unchanged size, not by an empty log.
  const size_t before = shell.log().size();
  shell.services_request({file_uri(at("sub.jpg"))});  // a folder only
  EXPECT_EQ(shell.log().size(), before);

  // The web address isn't a local file and is dropped. One file is left, so its folder is listed,
  // with IMG_10.JPG at index 2.
  shell.services_request({"https://example.org/x.jpg", file_uri(at("IMG_10.JPG"))});
  settled_log(shell, true);
  EXPECT_EQ(state.inspector().take(),
            (InspectorFiles{{at("IMG_1.jpg"), at("img_2.jpg"), at("IMG_10.JPG")}, 2, "shoot"}));

  // The take above counts as the page's first, so this list of three goes out as an event, in the
  // given order and starting at 0.
  shell.services_request({file_uri(at("IMG_10.JPG")), file_uri(at("notes.txt")), file_uri(at("IMG_1.jpg"))});
  const auto events = shell.events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().target, "inspector");
  EXPECT_EQ(events.back().payload_json,
            inspector_files_json({{at("IMG_10.JPG"), at("notes.txt"), at("IMG_1.jpg")}, 0, std::nullopt}));
  // Cleared again before the local shell and state go out of scope, so later tests start without a
  // set-up.
  APP_HANDLE.reset_for_test();
}

}  // namespace
}  // namespace phorvex
