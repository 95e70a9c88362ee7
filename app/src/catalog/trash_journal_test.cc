#include "app/src/catalog/trash_journal.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <vector>

#include "tests/catalog_fixture.h"

namespace phorvex {
namespace {

int count_commit(void* commits) {
  ++*static_cast<int*>(commits);
  return 0;
}

std::vector<int64_t> journal_ids(Db& db) {
  std::vector<int64_t> ids;
  for (const TrashJournalEntry& e : trash_journal_entries(db)) ids.push_back(e.photo_id);
  return ids;
}

// A batch stopped half-way forgets the entries of every photo it did not move with one commit,
// and only those.
TEST(TrashJournalTest, ForgetsManyEntriesInOneCommit) {
  Db db = testing::memory_catalog();
  for (int64_t id = 1; id <= 500; ++id) {
    journal_trash_move(db, {id, TrashDirection::kToTrash, {{"/lib/p" + std::to_string(id) + ".jpg", ""}}});
  }
  std::vector<int64_t> stopped;
  for (int64_t id = 3; id <= 500; ++id) stopped.push_back(id);
  int commits = 0;
  sqlite3_commit_hook(db.handle(), count_commit, &commits);
  forget_trash_moves(db, stopped);
  sqlite3_commit_hook(db.handle(), nullptr, nullptr);

  EXPECT_EQ(commits, 1);
  EXPECT_EQ(journal_ids(db), (std::vector<int64_t>{1, 2}));
  forget_trash_moves(db, {});  // nothing to forget: no transaction at all
  EXPECT_EQ(journal_ids(db), (std::vector<int64_t>{1, 2}));
}

}  // namespace
}  // namespace phorvex
