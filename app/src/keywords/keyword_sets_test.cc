/*
 * Checks the keyword set commands and the functions beneath them against a new in-memory catalog
 * in each test, which is why literal ids such as 1 and 3 can be expected. Calls that need a `Db&`
 * run inside `state->db.with`; `get_keyword_sets` takes that lock itself, so results are read back
 * after the block has ended.
 */
#include "app/src/keywords/keyword_sets.h"

#include <gtest/gtest.h>

#include "tests/catalog_fixture.h"

namespace phorvex {
namespace {

using nlohmann::ordered_json;

// Gives the message of the Error that `f` throws, or an empty string when it throws nothing, so a
// missing refusal shows up as a failed comparison. Exceptions of other types pass through and fail
// the test.
std::string error_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

TEST(KeywordSetsTest, PositionsAreMaxPlusOneAndKeepGaps) {
  auto state = testing::memory_state();
  EXPECT_EQ(get_keyword_sets(*state), ordered_json::array());
  ordered_json wedding = create_keyword_set(*state, "Wedding");
  // Comparing the dumped text also fixes the order of the keys, which `ordered_json` keeps as
  // inserted.
  EXPECT_EQ(wedding.dump(), R"({"id":1,"name":"Wedding","position":0,"items":[]})");
  EXPECT_EQ(create_keyword_set(*state, "Landscape")["position"], 1);
  EXPECT_TRUE(delete_keyword_set(*state, wedding["id"]).is_null());
  // "Landscape" still holds position 1, so the next set gets 1 + 1 = 2 although only one set is
  // left.
  EXPECT_EQ(create_keyword_set(*state, "  Travel ").dump(),
            R"({"id":3,"name":"Travel","position":2,"items":[]})");
  EXPECT_EQ(create_keyword_set(*state, "Travel")["position"], 3);  // names may repeat
}

TEST(KeywordSetsTest, BlankNamesAreRefusedAndChangeNothing) {
  auto state = testing::memory_state();
  EXPECT_EQ(error_of([&] { create_keyword_set(*state, "   "); }), "Set name can't be empty");
  EXPECT_EQ(get_keyword_sets(*state), ordered_json::array());
  int64_t id = create_keyword_set(*state, "A")["id"];
  EXPECT_EQ(error_of([&] { rename_keyword_set(*state, id, "\t"); }), "Set name can't be empty");
  EXPECT_TRUE(rename_keyword_set(*state, id, " B ").is_null());
  // No set has id 99: the UPDATE matches no row and the command still answers null.
  EXPECT_TRUE(rename_keyword_set(*state, 99, "C").is_null());
  EXPECT_EQ(get_keyword_sets(*state)[0]["name"], "B");
}

TEST(KeywordSetsTest, PoisonedLockWinsOverAnEmptyName) {
  auto state = testing::memory_state();
  testing::poison_catalog_lock(*state);
  // The lock is taken before the name is trimmed, so its message wins. Moving the trim ahead of
  // `state.db.with` would change this answer.
  EXPECT_EQ(error_of([&] { create_keyword_set(*state, " "); }),
            "poisoned lock: another task failed inside");
}

TEST(KeywordSetsTest, ItemsAppendWithoutNocaseDuplicates) {
  auto state = testing::memory_state();
  int64_t set = create_keyword_set(*state, "S")["id"];
  state->db.with([&](Db& db) {
    KeywordSetItem first = add_keyword_set_item_inner(db, set, "  sunset ");
    EXPECT_EQ(first.to_json().dump(), R"({"id":1,"keyword":"sunset","position":0})");
    // The lookup finds row 1 and the answer carries the spelling just given; the final check shows
    // that the stored text is still "sunset".
    KeywordSetItem again = add_keyword_set_item_inner(db, set, "SUNSET");
    EXPECT_EQ(again.to_json().dump(), R"({"id":1,"keyword":"SUNSET","position":0})");
    EXPECT_EQ(add_keyword_set_item_inner(db, set, "beach").position, 1);
    EXPECT_EQ(error_of([&] { add_keyword_set_item_inner(db, set, "   "); }),
              "Keyword can't be empty");
    // An unknown set passes the duplicate lookup and gets position 0; it is the INSERT that is
    // refused.
    EXPECT_EQ(error_of([&] { add_keyword_set_item_inner(db, 99, "x"); }),
              "What this refers to is no longer in the catalog: it was removed meanwhile");
  });
  // "beach" has id 2 because neither the duplicate nor the refused keywords left a row behind.
  EXPECT_EQ(get_keyword_sets(*state)[0]["items"].dump(),
            R"([{"id":1,"keyword":"sunset","position":0},{"id":2,"keyword":"beach","position":1}])");
}

TEST(KeywordSetsTest, ReorderAndRemoveKeepTheOrderGiven) {
  auto state = testing::memory_state();
  int64_t set = create_keyword_set(*state, "S")["id"];
  int64_t other = create_keyword_set(*state, "O")["id"];
  std::vector<int64_t> ids;
  state->db.with([&](Db& db) {
    for (const char* k : {"a", "b", "c", "d"}) ids.push_back(add_keyword_set_item_inner(db, set, k).id);
    int64_t foreign = add_keyword_set_item_inner(db, other, "z").id;
    // c, a, b first (c listed twice counts where it first stands); d keeps its old position 3;
    // the other set's item is not touched.
    reorder_keyword_set_items_inner(db, set, {ids[2], ids[0], ids[2], ids[1], foreign});
  });
  auto items = [&] {
    std::vector<std::pair<std::string, int64_t>> out;
    ordered_json sets = get_keyword_sets(*state);
    for (const auto& item : sets[0]["items"])
      out.emplace_back(item["keyword"], item["position"]);
    return out;
  };
  using Items = std::vector<std::pair<std::string, int64_t>>;
  // The three listed items of this set fill places 0 to 2, so "d" at 3 still comes last.
  EXPECT_EQ(items(), (Items{{"c", 0}, {"a", 1}, {"b", 2}, {"d", 3}}));
  EXPECT_EQ(get_keyword_sets(*state)[1]["items"][0]["position"], 0);

  EXPECT_TRUE(remove_keyword_set_item(*state, ids[0]).is_null());
  EXPECT_TRUE(remove_keyword_set_item(*state, 999).is_null());
  // Removing "a" leaves place 1 empty; "b" is not moved up.
  EXPECT_EQ(items(), (Items{{"c", 0}, {"b", 2}, {"d", 3}}));
  // The largest position left is 3, so the new item gets 4 although the set holds three items.
  state->db.with([&](Db& db) { EXPECT_EQ(add_keyword_set_item_inner(db, set, "e").position, 4); });

  delete_keyword_set(*state, set);
  auto left = state->db.with([](Db& db) {
    auto q = db.prepare("SELECT COUNT(*) FROM keyword_set_items");
    return query_row(q, [](const Statement& row) { return row.get_int64(0); });
  });
  // Only "z" of the other set remains; "c", "b", "d" and "e" went with their set.
  EXPECT_EQ(left, 1);
}

}  // namespace
}  // namespace phorvex
