#include "app/src/core/savepoint.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace phorvex {
namespace {

class SavepointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_.execute_batch("CREATE TABLE t (i INTEGER PRIMARY KEY, v TEXT NOT NULL)");
  }
  std::string rows() {
    auto stmt = db_.prepare("SELECT group_concat(i || v, ' ') FROM t");
    stmt.step();
    return stmt.column_type(0) == SQLITE_NULL ? "" : stmt.get_text(0);
  }
  Db db_ = Db::open_memory();
};

// A unit whose transaction SQLite ended after a failure inside it (as it may on a full disk), the
// failure having been caught by the work, reports that failure: never "no such savepoint" or
// "cannot commit - no transaction is active", and nothing of the unit stays.
TEST_F(SavepointTest, AUnitEndedUnderneathReportsTheFailureThatEndedIt) {
  const std::string failure = testing::error_message([&] {
    with_savepoint(db_, [&] {
      db_.execute_batch("INSERT INTO t VALUES (1, 'a')");
      try {
        db_.execute_batch("INSERT INTO t VALUES (2, NULL)");
      } catch (const SqliteError& e) {
        EXPECT_FALSE(catalog_failed(db_, e));
        db_.execute_batch("ROLLBACK");  // what SQLite does on its own after some failures
        EXPECT_TRUE(catalog_failed(db_, e));
      }
    });
  });
  EXPECT_EQ(failure, "NOT NULL constraint failed: t.v");
  EXPECT_EQ(rows(), "");
  const std::string commit = testing::error_message([&] {
    with_immediate_transaction(db_, [&] {
      db_.execute_batch("INSERT INTO t VALUES (3, 'c')");
      EXPECT_THROW(db_.execute_batch("INSERT INTO t VALUES (3, 'again')"), SqliteError);
      db_.execute_batch("ROLLBACK");
    });
  });
  EXPECT_EQ(commit, "UNIQUE constraint failed: t.i");
  EXPECT_EQ(rows(), "");
  // Units that go through are kept, nested or not.
  with_immediate_transaction(db_, [&] {
    with_savepoint(db_, [&] { db_.execute_batch("INSERT INTO t VALUES (4, 'd')"); });
  });
  EXPECT_EQ(rows(), "4d");
}

}  // namespace
}  // namespace phorvex
