/*
 * Tests ListedIds on an in-memory catalog with three photos and two keyword sets. The cases follow
 * a list from deduplication through the temporary table to the known and unknown ids, then check
 * that the table is emptied when the object goes. A list of 601 ids exercises both kinds of
 * insert, and a table of cases pins the length bound from both sides, with the exact sentence of a
 * refusal.
 */
#include "app/src/catalog/listed_ids.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/src/core/error.h"
#include "tests/catalog_fixture.h"

namespace phorvex {
namespace {

using Ids = std::vector<int64_t>;

class ListedIdsTest : public ::testing::Test {
 protected:
  // Set 1 holds items 10 and 11, set 2 only item 20, so item 20 exists but is unknown to set 1.
  void SetUp() override {
    const int64_t folder = testing::add_folder(db_, "/p");
    for (const char* name : {"/p/a.jpg", "/p/b.jpg", "/p/c.jpg"}) {
      photos_.push_back(testing::add_photo(db_, folder, name));
    }
    db_.execute_batch(
        "INSERT INTO keyword_sets (id, name, position) VALUES (1, 'S', 0), (2, 'O', 1);"
        "INSERT INTO keyword_set_items (id, set_id, keyword, position) VALUES "
        "(10, 1, 'a', 0), (11, 1, 'b', 1), (20, 2, 'x', 0);");
  }

  // Works only once a list has been looked up on this connection, because that is what creates the
  // table.
  int64_t rows_left() {
    auto q = db_.prepare("SELECT COUNT(*) FROM temp.listed_ids");
    return query_row(q, [](Statement& s) { return s.get_int64(0); });
  }

  Db db_ = testing::memory_catalog();
  Ids photos_;
};

Ids unknown_of(const ListedIds& listed) {
  Ids out;
  for (size_t i = 0; i < listed.ids().size(); ++i) {
    if (!listed.known(i)) out.push_back(listed.ids()[i]);
  }
  return out;
}

TEST_F(ListedIdsTest, EachIdCountsOnceWhereItFirstStandsAndTheUnknownOnesAreFound) {
  const int64_t a = photos_[0], b = photos_[1];
  {
    // The inner block ends the object's life before `rows_left` runs; the table itself remains,
    // with no rows.
    const ListedIds listed = ListedIds::photos(db_, Ids{b, 99, b, a, 99});
    EXPECT_EQ(listed.ids(), (Ids{b, 99, a}));
    EXPECT_EQ(unknown_of(listed), Ids{99});
    EXPECT_EQ(listed.known_ids(), (Ids{b, a}));
    EXPECT_EQ(listed.known_count(), 2u);
    // The list stands in the temporary table for joins while the object lives.
    auto q = db_.prepare("SELECT id FROM temp.listed_ids ORDER BY position");
    EXPECT_EQ(query_all(q, [](Statement& s) { return s.get_int64(0); }), (Ids{b, 99, a}));
  }
  EXPECT_EQ(rows_left(), 0);
  // An empty list is accepted and passes through both insert loops without adding a row.
  const ListedIds empty = ListedIds::photos(db_, Ids{});
  EXPECT_TRUE(empty.ids().empty());
  EXPECT_EQ(empty.known_count(), 0u);
}

// A list longer than one insert's rows stands whole and in order in the table, its known ids
// found wherever they stand (in a full insert of many rows or in the rest after them).
TEST_F(ListedIdsTest, ALongListStandsWholeAndInOrder) {
  Ids list;
  for (int64_t id = 1000; id < 1600; ++id) list.push_back(id);
  // Positions 0 and 249 are the first and last rows of the first full insert. The photo pushed
  // last stands at position 600, among the rows inserted one at a time.
  list[0] = photos_[0];
  list[249] = photos_[1];
  list.push_back(photos_[2]);
  const ListedIds listed = ListedIds::photos(db_, list);
  EXPECT_EQ(listed.ids(), list);
  EXPECT_EQ(listed.known_ids(), (Ids{photos_[0], photos_[1], photos_[2]}));
  auto q = db_.prepare("SELECT id FROM temp.listed_ids ORDER BY position");
  EXPECT_EQ(query_all(q, [](Statement& s) { return s.get_int64(0); }), list);
}

TEST_F(ListedIdsTest, AListLongerThanWhatItCanNameIsRefusedWithASentence) {
  struct Case {
    const char* what;
    Ids listed;
    bool items;
    const char* error;  // nullptr: accepted
  };
  auto range = [](int64_t from, int64_t count) {
    Ids ids;
    for (int64_t i = 0; i < count; ++i) ids.push_back(from + i);
    return ids;
  };
  // 1004 ids without a row plus items 10 and 11 make 1006, above the bound of 2 * 2 + 1000 = 1004
  // for set 1.
  Ids stale_items = range(1000, 1004);
  stale_items.insert(stale_items.begin(), {10, 11});
  // With three photos the bound is 1006, so the second and third cases stand on either side of it.
  // The million repeats pass because they shrink to one id before the comparison.
  const Case cases[] = {
      {"four photos in a catalog of three, one of them trashed since", {1, 2, 3, 4}, false, nullptr},
      {"the catalog twice over and a thousand removed since", range(1, 1006), false, nullptr},
      {"one more than that", range(1, 1007), false,
       "The list names 1007 photos, but the catalog holds 3: it can't be from this library."},
      {"three photos, one of them unknown", {1, 2, 99}, false, nullptr},
      {"the same photo listed a million times", Ids(1000000, 1), false, nullptr},
      {"items beyond what a set of two can have lost", stale_items, true,
       "The list names 1006 items, but the keyword set holds 2: it can't be from this library."},
      {"two items, one of another set", {10, 20}, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      const ListedIds listed =
          c.items ? ListedIds::set_items(db_, 1, c.listed) : ListedIds::photos(db_, c.listed);
      // Reached only when nothing was thrown, so a case that expects a sentence fails here if its
      // list is accepted.
      EXPECT_EQ(c.error, nullptr);
      if (c.items) {
        // {10, 20} is the only item case that is accepted, hence the fixed expectation.
        EXPECT_EQ(unknown_of(listed), Ids{20});
      }
    } catch (const Error& e) {
      // The assertion ends the test on an unexpected refusal, so the comparison below never gets a
      // null expected string.
      ASSERT_NE(c.error, nullptr) << e.what();
      EXPECT_STREQ(e.what(), c.error);
    }
  }
}

}  // namespace
}  // namespace phorvex
