/*
 * Tests the settings store and the two library settings built on it: the sort pair and the list of
 * dismissed insights, kept as JSON text. The layers treat failure differently: the store throws
 * when the catalog is busy, while the library getters answer null or an empty list. Most cases use
 * an in-memory catalog, but the busy ones need a file that a second connection can lock. Raw SQL
 * plants values that the setters would not write.
 */
#include "app/src/catalog/library_settings.h"

#include <gtest/gtest.h>

#include "app/src/catalog/default_metadata.h"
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
  // A second write replaces the value under the same key, so only "sidecar" is left.
  set_setting(db, "write_mode", "sidecar");
  EXPECT_EQ(get_setting(db, "write_mode"), "sidecar");
  delete_setting(db, "write_mode");
  // Deleting a key that is already gone must not fail; set_default_metadata deletes without first
  // asking whether a value exists.
  delete_setting(db, "write_mode");
  EXPECT_EQ(get_setting(db, "write_mode"), std::nullopt);
}

// A catalog whose settings table was made without the text column type keeps numbers as
// numbers: such a value is not a setting of ours and reads as not stored, like a blob.
TEST(SettingsTest, ValuesThatAreNotTextReadAsNotStored) {
  Db db = Db::open(":memory:");
  // The value column has no declared type, so SQLite keeps 5 as an integer; a TEXT column would
  // turn it into '5'. This must run before run_schema, which would otherwise make the table in its
  // own form.
  db.execute_batch("CREATE TABLE app_settings (key TEXT PRIMARY KEY, value NOT NULL)");
  run_schema(db);
  // The connection moves into the state, so from here on it is reached only through state->db.
  auto state = std::make_unique<CatalogState>("/nonexistent", std::move(db));
  const std::pair<const char*, const char*> cases[] = {
      {"integer", "5"}, {"real", "2.5"}, {"blob", "X'6461746521'"}};
  for (const auto& [what, value_sql] : cases) {
    state->db.with([&](Db& db) {
      // The previous round's rows go first, since key is the primary key and inserting the same
      // keys again would fail. The keyword_sets_migrated row is left in place.
      db.execute_batch(std::string("DELETE FROM app_settings WHERE key <> 'keyword_sets_migrated';") +
                       "INSERT INTO app_settings (key, value) VALUES "
                       "('library_sort_key', " + value_sql + "), ('library_sort_direction', 'asc'), "
                       "('default_copyright', " + value_sql + "), ('default_artist', 'A')");
      EXPECT_EQ(get_setting(db, "library_sort_key"), std::nullopt) << what;
      EXPECT_EQ(get_setting(db, "library_sort_direction"), "asc") << what;
    });
    EXPECT_TRUE(get_library_sort(*state).is_null()) << what;
    EXPECT_EQ(get_default_metadata(*state), (ordered_json{{"copyright", nullptr}, {"artist", "A"}})) << what;
  }
}

// The settings store itself reports a busy catalog, so that callers that write defaults never
// mistake it for an unset value.
TEST(SettingsTest, BusyCatalogIsAnErrorForTheStore) {
  testing::TempDir dir;
  std::string path = (dir / "catalog.sqlite").string();
  {
    // This connection closes at the end of the block, leaving only the holder and the reader on
    // the file.
    Db setup = Db::open(path);
    run_schema(setup);
    set_setting(setup, "write_mode", "direct");
  }
  Db holder = Db::open(path);
  // EXCLUSIVE takes the lock at once; a plain BEGIN would lock nothing until its first statement
  // touched the file.
  holder.execute_batch("BEGIN EXCLUSIVE");
  Db reader = Db::open(path);
  // With no waiting time the read fails immediately instead of pausing for a lock that this same
  // thread holds.
  reader.set_busy_timeout(0);
  try {
    get_setting(reader, "write_mode");
    FAIL() << "expected the busy error";
  } catch (const SqliteError& e) {
    EXPECT_STREQ(e.what(), "the catalog is in use by another program");
  }
  holder.execute_batch("COMMIT");
  // The reader that got the busy error is used again, so the failure must leave its connection
  // usable.
  EXPECT_EQ(get_setting(reader, "write_mode"), "direct");
}

// The two library settings only restore the page's last choice: a value that cannot be read, or
// a catalog another connection keeps locked, reads as nothing stored.
TEST(LibrarySettingsTest, UnreadableValuesReadAsNotStored) {
  struct Case {
    const char* name;
    const char* value_sql;  // the stored value, as an SQL expression
  };
  const Case cases[] = {
      {"blob", "X'5B5D'"},
      {"not UTF-8", "CAST(X'5B2261FF225D' AS TEXT)"},
  };
  for (const Case& c : cases) {
    auto state = memory_state();
    // A good pair is stored first and only its direction is then spoiled, which shows that a
    // readable key alone is not enough.
    set_library_sort(*state, "date", "desc");
    state->db.with([&](Db& db) {
      db.execute_batch(std::string("UPDATE app_settings SET value = ") + c.value_sql +
                       " WHERE key = 'library_sort_direction';"
                       "INSERT INTO app_settings (key, value) VALUES ('insights_dismissed', " +
                       c.value_sql + ");");
    });
    EXPECT_TRUE(get_library_sort(*state).is_null()) << c.name;
    EXPECT_EQ(get_dismissed_insights(*state), ordered_json::array()) << c.name;
  }

  testing::TempDir dir;
  std::string path = (dir / "catalog.sqlite").string();
  {
    Db setup = Db::open(path);
    run_schema(setup);
    set_setting(setup, "library_sort_key", "date");
    set_setting(setup, "library_sort_direction", "desc");
    set_setting(setup, "insights_dismissed", R"(["a"])");
  }
  Db holder = Db::open(path);
  holder.execute_batch("BEGIN EXCLUSIVE");
  Db reader = Db::open(path);
  // The timeout is set while the connection is still at hand, before it moves into the state.
  reader.set_busy_timeout(0);
  CatalogState state("/nonexistent", std::move(reader));
  EXPECT_TRUE(get_library_sort(state).is_null());
  EXPECT_EQ(get_dismissed_insights(state), ordered_json::array());
  holder.execute_batch("COMMIT");
  // The same state now answers the stored values, so the null and the empty list above came from
  // the lock and not from missing rows.
  EXPECT_EQ(get_library_sort(state), (ordered_json{{"key", "date"}, {"direction", "desc"}}));
  EXPECT_EQ(get_dismissed_insights(state), ordered_json({"a"}));
}

TEST(LibrarySortTest, StoresBothTextsAndNeedsBoth) {
  auto state = memory_state();
  EXPECT_TRUE(get_library_sort(*state).is_null());
  EXPECT_TRUE(set_library_sort(*state, "date", "desc").is_null());
  EXPECT_EQ(get_library_sort(*state).dump(), R"({"key":"date","direction":"desc"})");
  set_library_sort(*state, "filename", "asc");
  EXPECT_EQ(get_library_sort(*state).dump(), R"({"key":"filename","direction":"asc"})");

  // The command always stores both texts, so half a pair has to be made through the store.
  state->db.with([](Db& db) { delete_setting(db, "library_sort_direction"); });
  EXPECT_TRUE(get_library_sort(*state).is_null());
}

TEST(DismissedInsightsTest, StrictParseOfTheStoredText) {
  struct Case {
    const char* stored;
    ordered_json expected;
  };
  // The whole text must be one array of strings: ["a",1] gives an empty list, not ["a"], and
  // anything but white space after the closing bracket spoils it too. Repeated items are kept. A
  // form feed is not JSON white space, and a comment is not JSON, so both make the text unusable.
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
    // Reading must not repair or clear the row: unusable text stays exactly as it was stored.
    EXPECT_EQ(kept, c.stored);
  }
}

TEST(DismissedInsightsTest, WritesCompactArrayAndReadsItBackExactly) {
  auto state = memory_state();
  EXPECT_EQ(get_dismissed_insights(*state), ordered_json::array());
  // The list holds a quote, a tab, a non-ASCII letter and a repeated item, so escaping, raw bytes
  // and duplicates are checked together.
  std::vector<std::string> types = {"say \"hi\"", "caf\xC3\xA9", "tab\there", "caf\xC3\xA9"};
  EXPECT_TRUE(set_dismissed_insights(*state, types).is_null());
  auto stored = state->db.with([](Db& db) { return get_setting(db, "insights_dismissed"); });
  // Quotes and the tab are escaped, while the UTF-8 bytes go in as they are; there is no space
  // after the commas.
  EXPECT_EQ(stored, "[\"say \\\"hi\\\"\",\"caf\xC3\xA9\",\"tab\\there\",\"caf\xC3\xA9\"]");
  EXPECT_EQ(get_dismissed_insights(*state), ordered_json(types));

  // An empty list is stored as "[]" and the row stays, although the getter answers the same as for
  // a missing one.
  set_dismissed_insights(*state, {});
  stored = state->db.with([](Db& db) { return get_setting(db, "insights_dismissed"); });
  EXPECT_EQ(stored, "[]");
  EXPECT_EQ(get_dismissed_insights(*state), ordered_json::array());
}

TEST(LibrarySettingsTest, PoisonedLockAnswersItsMessage) {
  auto state = memory_state();
  testing::poison_catalog_lock(*state);
  // The error comes from taking the lock, outside the catch in readable_setting, so the getters
  // must report it too instead of answering null or an empty list. A missing error is recorded
  // without stopping, so the remaining commands still run.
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
