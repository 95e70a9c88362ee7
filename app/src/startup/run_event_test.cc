/*
 * Checks the way from file URL to Inspector in three stages: converting one URL, filtering an
 * event's list, and handling the whole event with a fake shell. The first two need no files or
 * shell; the last writes real files in a temporary folder.
 */
#include "app/src/startup/run_event.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/platform/fake_shell.h"
#include "tests/test_support.h"

namespace phorvex {
namespace {

TEST(FileUrl, StandardRule) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"file:///home/ann/IMG_1.jpg", "/home/ann/IMG_1.jpg"},
      {"file://localhost/home/ann/a%20b.jpg", "/home/ann/a b.jpg"},
      {"FILE://LOCALHOST/x.jpg", "/x.jpg"},
      {"file:///home/ann/%C3%A9t%C3%A9.jpg", "/home/ann/\xC3\xA9t\xC3\xA9.jpg"},
      {"file:///a.jpg?query#fragment", "/a.jpg"},
      {"file://server/share/a.jpg", std::nullopt},
      {"file://localhost", std::nullopt},
      {"https://example.org/a.jpg", std::nullopt},
      {"file:///bad%zz.jpg", std::nullopt},
      {"/home/ann/a.jpg", std::nullopt},
  };
  for (const auto& [url, path] : cases) EXPECT_EQ(file_url_to_path(url), path) << url;
}

TEST(RunEvent, OpenedFilesKeepTheirOrderAndDropUrlsThatDoNotConvert) {
  // The order 3, 1, 2 is neither sorted nor reversed, so a list that was reordered on the way
  // would show.
  RunEvent event{RunEvent::Kind::kOpenedUrls,
                 {"file:///p/3.jpg", "file://nas/p/x.jpg", "file:///p/1.jpg", "file:///p/2.jpg"}};
  EXPECT_EQ(opened_paths(event), (std::vector<std::string>{"/p/3.jpg", "/p/1.jpg", "/p/2.jpg"}));
}

TEST(RunEvent, NothingConvertsGivesAnEmptyListOtherEventsNone) {
  RunEvent none{RunEvent::Kind::kOpenedUrls, {"file://nas/x.jpg"}};
  EXPECT_EQ(opened_paths(none), std::vector<std::string>{});
  // The URL here would convert, so the nullopt can come only from the event's kind.
  EXPECT_EQ(opened_paths(RunEvent{RunEvent::Kind::kOther, {"file:///a.jpg"}}), std::nullopt);
}

TEST(RunEvent, OpenedFilesGoToTheInspectorInOrderOtherEventsDoNothing) {
  testing::TempDir dir;
  for (const char* name : {"3.jpg", "1.jpg", "2.jpg"}) testing::write_file(dir / name, "x");
  const std::string p = dir.path().string();
  FakeShell shell;
  AppState state;
  on_run_event(shell, state, RunEvent{RunEvent::Kind::kOther, {"file://" + p + "/1.jpg"}});
  EXPECT_FALSE(state.inspector().take());
  EXPECT_TRUE(shell.log().empty());

  on_run_event(shell, state, RunEvent{RunEvent::Kind::kOpenedUrls,
                                      {"file://" + p + "/3.jpg", "file://" + p + "/1.jpg", "file://" + p + "/2.jpg"}});
  EXPECT_EQ(state.inspector().take(),
            (InspectorFiles{{p + "/3.jpg", p + "/1.jpg", p + "/2.jpg"}, 0, std::nullopt}));
  // Allows up to 500 pauses of 5 ms, about 2.5 s, for two log entries, and goes on as soon as they
  // are there, before the shell, state and folder are destroyed.
  for (int i = 0; i < 500 && shell.log().size() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

}  // namespace
}  // namespace phorvex
