/*
 * Checks how file URLs turn into local paths, first one by one and then as the list of paths
 * carried by an event for opened files.
 */
#include "app/src/lib/run_event.h"

#include <gtest/gtest.h>

namespace phorvex {
namespace {

TEST(FileUrl, StandardRule) {
  // An empty host and "localhost" in either case are accepted, escapes become raw bytes, and query
  // and fragment are cut off. Another host, a missing path, another scheme and a broken escape
  // give no path.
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
  RunEvent event{RunEvent::Kind::kOpenedUrls,
                 {"file:///p/3.jpg", "file://nas/p/x.jpg", "file:///p/1.jpg", "file:///p/2.jpg"}};
  // The URL with a foreign host is left out; the others stay in the order 3, 1, 2 and are not
  // sorted.
  EXPECT_EQ(opened_paths(event), (std::vector<std::string>{"/p/3.jpg", "/p/1.jpg", "/p/2.jpg"}));
}

TEST(RunEvent, NothingConvertsGivesAnEmptyListOtherEventsNone) {
  RunEvent none{RunEvent::Kind::kOpenedUrls, {"file://nas/x.jpg"}};
  EXPECT_EQ(opened_paths(none), std::vector<std::string>{});
  // Another kind of event gives no list at all, even when its URL would convert.
  EXPECT_EQ(opened_paths(RunEvent{RunEvent::Kind::kOther, {"file:///a.jpg"}}), std::nullopt);
}

}  // namespace
}  // namespace phorvex
