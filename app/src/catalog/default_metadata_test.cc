/*
 * Runs the two default metadata commands against a new in-memory state per case, checking that
 * values are trimmed, stored or removed, and answered field by field. Where the command's answer
 * is not enough, the tests read or plant settings directly under the `db` lock. A poisoned lock
 * must surface as an error.
 */
#include "app/src/catalog/default_metadata.h"

#include <gtest/gtest.h>

#include "app/src/catalog/settings.h"
#include "tests/catalog_fixture.h"

namespace phorvex {
namespace {

using nlohmann::ordered_json;

// Reads the store itself, because get_default_metadata answers null for an unreadable value as
// well as for a missing one.
std::optional<std::string> stored(CatalogState& state, const char* key) {
  return state.db.with([&](Db& db) { return get_setting(db, key); });
}

TEST(DefaultMetadataTest, FreshCatalogAnswersBothKeysNull) {
  auto state = testing::memory_state();
  EXPECT_EQ(get_default_metadata(*state).dump(), R"({"copyright":null,"artist":null})");
}

TEST(DefaultMetadataTest, StoresTrimmedTextAndRemovesBlankValues) {
  struct Case {
    std::optional<std::string> given;
    std::optional<std::string> kept;
  };
  const Case cases[] = {
      {"  \xC2\xA9 2024 Ana Ruiz \t", "\xC2\xA9 2024 Ana Ruiz"},
      {"\xE3\x80\x80" "Ana" "\xE2\x80\xA8", "Ana"},  // ideographic space, line separator
      {"", std::nullopt},
      {"   ", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    auto state = testing::memory_state();
    // Both keys start out filled, so the blank and null cases prove a removal and not just a
    // skipped write.
    set_default_metadata(*state, "old", "old");
    EXPECT_TRUE(set_default_metadata(*state, c.given, c.given).is_null());
    EXPECT_EQ(stored(*state, "default_copyright"), c.kept);
    EXPECT_EQ(stored(*state, "default_artist"), c.kept);
    ordered_json expected = c.kept ? ordered_json(*c.kept) : ordered_json(nullptr);
    EXPECT_EQ(get_default_metadata(*state),
              (ordered_json{{"copyright", expected}, {"artist", expected}}));
  }
}

TEST(DefaultMetadataTest, SettingOnlyCopyrightClearsTheArtist) {
  auto state = testing::memory_state();
  set_default_metadata(*state, "A", "B");
  // A null artist means remove, not leave as it was: "B" must be gone afterwards.
  set_default_metadata(*state, "C", std::nullopt);
  EXPECT_EQ(get_default_metadata(*state).dump(), R"({"copyright":"C","artist":null})");
}

// A stored value that is not readable text answers null for its own field only.
TEST(DefaultMetadataTest, AnUnreadableStoredValueAnswersNullForThatField) {
  // The cast only relabels the bytes as text without checking them; C3 opens a two-byte sequence
  // that 28 cannot continue.
  const char* cases[] = {"X'00FF'", "CAST(X'C328' AS TEXT)"};  // a blob, invalid UTF-8
  for (const char* value : cases) {
    SCOPED_TRACE(value);
    auto state = testing::memory_state();
    state->db.with([&](Db& db) {
      db.execute_batch(std::string("INSERT INTO app_settings (key, value) VALUES "
                                   "('default_copyright', ") + value + "), ('default_artist', 'Ana');");
    });
    EXPECT_EQ(get_default_metadata(*state).dump(), R"({"copyright":null,"artist":"Ana"})");
  }
}

TEST(DefaultMetadataTest, PoisonedLockAnswersItsMessage) {
  auto state = testing::memory_state();
  testing::poison_catalog_lock(*state);
  // The inner catch checks the message and throws again, since EXPECT_THROW must still see the
  // error leave the block.
  EXPECT_THROW(
      {
        try {
          set_default_metadata(*state, "x", "y");
        } catch (const Error& e) {
          EXPECT_STREQ(e.what(), "poisoned lock: another task failed inside");
          throw;
        }
      },
      Error);
}

}  // namespace
}  // namespace phorvex
