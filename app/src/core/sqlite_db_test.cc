#include "app/src/core/sqlite_db.h"

#include <gtest/gtest.h>

#include <chrono>

#include "app/src/core/command_clock.h"
#include "tests/test_support.h"

namespace phorvex {
namespace {

class SqliteDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_.execute_batch("CREATE TABLE t (i INTEGER, r REAL, s TEXT, n INTEGER);"
                      "INSERT INTO t VALUES (7, 2.5, 'x', NULL);");
  }
  Db db_ = Db::open_memory();
};

TEST_F(SqliteDbTest, MissingSingleRowHasTheExactMessage) {
  auto stmt = db_.prepare("SELECT i FROM t WHERE i = ?1");
  stmt.bind(1, int64_t{99});
  try {
    query_row(stmt, [](Statement& s) { return s.get_int64(0); });
    FAIL() << "expected an error";
  } catch (const SqliteError& e) {
    EXPECT_STREQ(e.what(), "Query returned no rows");
  }
}

TEST_F(SqliteDbTest, ErrorsCarrySqlitesOwnText) {
  try {
    db_.prepare("SELECT nope FROM t");
    FAIL();
  } catch (const SqliteError& e) {
    EXPECT_STREQ(e.what(), "no such column: nope");
  }
  try {
    db_.execute_batch("CREATE TABLE t (x)");
    FAIL();
  } catch (const SqliteError& e) {
    EXPECT_STREQ(e.what(), "table t already exists");
  }
}

TEST_F(SqliteDbTest, StrictReadersNameIndexAndColumn) {
  auto stmt = db_.prepare("SELECT i, r, s, n FROM t");
  ASSERT_TRUE(stmt.step());
  EXPECT_EQ(stmt.get_int64(0), 7);
  EXPECT_DOUBLE_EQ(stmt.get_double(0), 7.0);  // an INTEGER reads as a double
  EXPECT_DOUBLE_EQ(stmt.get_double(1), 2.5);
  EXPECT_EQ(stmt.get_text(2), "x");
  EXPECT_FALSE(stmt.get_optional_int64(3).has_value());
  struct Case {
    int index;
    const char* message;
  };
  for (const Case& c : {Case{1, "Invalid column type Real at index: 1, name: r"},
                        Case{2, "Invalid column type Text at index: 2, name: s"},
                        Case{3, "Invalid column type Null at index: 3, name: n"}}) {
    try {
      stmt.get_int64(c.index);
      ADD_FAILURE() << c.index;
    } catch (const SqliteError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST_F(SqliteDbTest, InvalidUtf8TextIsAConversionError) {
  db_.execute_batch("INSERT INTO t (s) VALUES (CAST(X'66FF' AS TEXT))");
  auto stmt = db_.prepare("SELECT s FROM t WHERE i IS NULL");
  ASSERT_TRUE(stmt.step());
  EXPECT_THROW(stmt.get_text(0), SqliteError);
}

TEST_F(SqliteDbTest, BindsAndReusesStatements) {
  auto insert = db_.prepare("INSERT INTO t (i, s) VALUES (?1, ?2)");
  for (int i = 0; i < 3; ++i) {
    insert.reset();
    insert.bind(1, int64_t{100 + i}).bind(2, std::optional<std::string>()).run();
  }
  auto count = db_.prepare("SELECT COUNT(*) FROM t WHERE i >= 100 AND s IS NULL");
  EXPECT_EQ(query_row(count, [](Statement& s) { return s.get_int64(0); }), 3);
  EXPECT_EQ(db_.last_insert_rowid(), 4);
}

// A database another connection holds locked: a statement waits the busy time from when it found
// the lock, or inside a command from when the command was sent, so a command whose turn came
// long after it was sent gives up after a short grace instead of waiting the whole time again.
TEST(SqliteBusyWaitTest, ACommandWaitsFromWhenItWasSent) {
  testing::TempDir dir;
  const std::string file = (dir / "catalog.sqlite").string();
  Db db = Db::open(file);
  db.execute_batch("CREATE TABLE t (i INTEGER)");
  Db other = Db::open(file);
  other.execute_batch("BEGIN EXCLUSIVE");
  auto insert_is_busy = [&] {
    try {
      db.execute_batch("INSERT INTO t VALUES (1)");
      return false;
    } catch (const SqliteError& e) {
      return (e.code() & 0xff) == SQLITE_BUSY;
    }
  };
  // Ten minutes from the lock: a command sent eleven minutes ago has had its wait.
  db.set_busy_timeout(10 * 60 * 1000);
  {
    const CommandClock clock(std::chrono::steady_clock::now() - std::chrono::minutes(11));
    EXPECT_TRUE(insert_is_busy());
  }
  // Outside a command the wait counts from the lock.
  db.set_busy_timeout(50);
  EXPECT_TRUE(insert_is_busy());
  other.execute_batch("ROLLBACK");
  EXPECT_FALSE(insert_is_busy());
}

}  // namespace
}  // namespace phorvex
