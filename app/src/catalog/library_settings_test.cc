#include "app/src/catalog/library_settings.h"

#include <gtest/gtest.h>

#include "app/src/catalog/settings.h"
#include "tests/catalog_fixture.h"
#include "tests/test_support.h"

namespace phorvex {
namespace {

using nlohmann::ordered_json;
using testing::memory_state;

TEST(SettingsTest, MissingKeyIsNoneAndValuesRoundTrip) {
  Db db = testing::memory_catalog();
  EXPECT_EQ(get_setting(db, "write_mode"), std::nullopt);
  set_setting(db, "write_mode", "direct");
  set_setting(db, "write_mode", "sidecar");
  EXPECT_EQ(get_setting(db, "write_mode"), "sidecar");
  delete_setting(db, "write_mode");
  delete_setting(db, "write_mode");
  EXPECT_EQ(get_setting(db, "write_mode"), std::nullopt);
}

// A catalog another connection keeps locked must not read as "no settings": the page would then
// store its defaults over the user's values.
TEST(SettingsTest, BusyCatalogIsAnErrorNotAMissingValue) {
  testing::TempDir dir;
  std::string path = (dir / "catalog.sqlite").string();
  {
    Db setup = Db::open(path);
    run_schema(setup);
    set_setting(setup, "library_sort_key", "date");
    set_setting(setup, "library_sort_direction", "desc");
  }
  Db holder = Db::open(path);
  holder.execute_batch("BEGIN EXCLUSIVE");
  Db reader = Db::open(path);
  reader.set_busy_timeout(0);
  CatalogState state("/nonexistent", std::move(reader));
  try {
    get_library_sort(state);
    FAIL() << "expected the busy error";
  } catch (const SqliteError& e) {
    EXPECT_STREQ(e.what(), "database is locked");
  }
  EXPECT_THROW(get_dismissed_insights(state), SqliteError);
  holder.execute_batch("COMMIT");
  EXPECT_EQ(get_library_sort(state), (ordered_json{{"key", "date"}, {"direction", "desc"}}));
}

TEST(LibrarySortTest, StoresBothTextsAndNeedsBoth) {
  auto state = memory_state();
  EXPECT_TRUE(get_library_sort(*state).is_null());
  EXPECT_TRUE(set_library_sort(*state, "date", "desc").is_null());
  EXPECT_EQ(get_library_sort(*state).dump(), R"({"key":"date","direction":"desc"})");
  set_library_sort(*state, "filename", "asc");
  EXPECT_EQ(get_library_sort(*state).dump(), R"({"key":"filename","direction":"asc"})");

  state->db.with([](Db& db) { delete_setting(db, "library_sort_direction"); });
  EXPECT_TRUE(get_library_sort(*state).is_null());
}

TEST(DismissedInsightsTest, StrictParseOfTheStoredText) {
  struct Case {
    const char* stored;
    ordered_json expected;
  };
  const Case cases[] = {
      {R"(["lens-unused","iso-high"])", {"lens-unused", "iso-high"}},
      {" \t\r\n[ \"a\" , \"a\" ]\n ", {"a", "a"}},
      {"[]", ordered_json::array()},
      {"", ordered_json::array()},
      {"   ", ordered_json::array()},
      {R"({"types":["a"]})", ordered_json::array()},
      {R"(["a",1])", ordered_json::array()},
      {R"(["a",null])", ordered_json::array()},
      {R"([["a"]])", ordered_json::array()},
      {R"(["a"] x)", ordered_json::array()},
      {R"(["a"][])", ordered_json::array()},
      {R"(["a")", ordered_json::array()},
      {"\"a\"", ordered_json::array()},
      {"\xEF\xBB\xBF[\"a\"]", ordered_json::array()},
      {"\f[\"a\"]", ordered_json::array()},
      {"[\"a\"] /* c */", ordered_json::array()},
  };
  for (const Case& c : cases) {
    auto state = memory_state();
    state->db.with([&](Db& db) { set_setting(db, "insights_dismissed", c.stored); });
    EXPECT_EQ(get_dismissed_insights(*state), c.expected) << c.stored;
    auto kept = state->db.with([](Db& db) { return get_setting(db, "insights_dismissed"); });
    EXPECT_EQ(kept, c.stored);
  }
}

TEST(DismissedInsightsTest, WritesCompactArrayAndReadsItBackExactly) {
  auto state = memory_state();
  EXPECT_EQ(get_dismissed_insights(*state), ordered_json::array());
  std::vector<std::string> types = {"say \"hi\"", "caf\xC3\xA9", "tab\there", "caf\xC3\xA9"};
  EXPECT_TRUE(set_dismissed_insights(*state, types).is_null());
  auto stored = state->db.with([](Db& db) { return get_setting(db, "insights_dismissed"); });
  EXPECT_EQ(stored, "[\"say \\\"hi\\\"\",\"caf\xC3\xA9\",\"tab\\there\",\"caf\xC3\xA9\"]");
  EXPECT_EQ(get_dismissed_insights(*state), ordered_json(types));

  set_dismissed_insights(*state, {});
  stored = state->db.with([](Db& db) { return get_setting(db, "insights_dismissed"); });
  EXPECT_EQ(stored, "[]");
  EXPECT_EQ(get_dismissed_insights(*state), ordered_json::array());
}

TEST(LibrarySettingsTest, PoisonedLockAnswersItsMessage) {
  auto state = memory_state();
  testing::poison_catalog_lock(*state);
  auto expect_poisoned = [](auto&& command) {
    try {
      command();
      ADD_FAILURE() << "expected the poisoned-lock error";
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), "poisoned lock: another task failed inside");
    }
  };
  expect_poisoned([&] { get_library_sort(*state); });
  expect_poisoned([&] { set_library_sort(*state, "date", "asc"); });
  expect_poisoned([&] { get_dismissed_insights(*state); });
  expect_poisoned([&] { set_dismissed_insights(*state, {"a"}); });
}

}  // namespace
}  // namespace phorvex
