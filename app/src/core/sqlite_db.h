// A thin RAII wrapper over one SQLite connection and its prepared statements.
// Failures throw SqliteError carrying SQLite's own message text, except failures of the catalog
// file itself (disk full, read-only, refused writes) and links to rows removed meanwhile, which
// are worded for the user; a missing single row is "Query returned no rows"; strict column
// readers name the index and column on a type mismatch.
// Thread-safety: a Db and its Statements are used by one thread at a time (callers serialise,
// the catalog does it with its lock).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/src/core/error.h"

namespace phorvex {

class SqliteError : public Error {
 public:
  SqliteError(const std::string& message, int code) : Error(message), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

inline constexpr const char* kNoRowsMessage = "Query returned no rows";

class Statement;

class Db {
 public:
  // Opens read-write, creating the file when missing, URI names allowed, SQLite's own mutex off,
  // extended result codes on.
  static Db open(const std::string& path);
  static Db open_memory();

  Db(Db&& other) noexcept;
  Db& operator=(Db&& other) noexcept;
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;
  ~Db();

  void set_busy_timeout(int ms);
  // Runs one or more statements separated by semicolons, without parameters.
  void execute_batch(const std::string& sql);
  Statement prepare(std::string_view sql);
  int64_t last_insert_rowid() const;
  // True while a transaction (or savepoint) is open; SQLite ends one on its own after some
  // failures (a full disk), and the statements of a unit that follow then run on their own.
  bool in_transaction() const;
  // The last failure of a statement on this thread, for a unit of statements that SQLite ended on
  // its own: its end is reported as the failure that caused it.
  static SqliteError last_failure();
  int changes() const;
  sqlite3* handle() const { return db_; }

 private:
  explicit Db(sqlite3* db) : db_(db) {}
  sqlite3* db_ = nullptr;
};

class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Parameters are numbered from 1, as in "?1".
  Statement& bind(int index, int64_t value);
  Statement& bind(int index, int value) { return bind(index, static_cast<int64_t>(value)); }
  Statement& bind(int index, double value);
  Statement& bind(int index, std::string_view value);
  Statement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
  Statement& bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
  Statement& bind_null(int index);
  Statement& bind_blob(int index, const void* bytes, size_t size);
  template <typename T>
  Statement& bind(int index, const std::optional<T>& value) {
    if (value) return bind(index, *value);
    return bind_null(index);
  }

  // Advances to the next row: true when a row is available, false when done.
  bool step();
  // Runs a statement that returns no rows (or ignores them) to completion.
  void run();
  void reset();
  void clear_bindings();

  int column_count() const;
  int column_type(int index) const;  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB, SQLITE_NULL
  std::string column_name(int index) const;

  // Strict readers: the stored value must have the accepted type, else a SqliteError naming the
  // index and column ("Invalid column type Real at index: 16, name: iso").
  int64_t get_int64(int index) const;
  std::optional<int64_t> get_optional_int64(int index) const;
  double get_double(int index) const;                 // REAL or INTEGER
  std::optional<double> get_optional_double(int index) const;
  std::string get_text(int index) const;              // TEXT holding valid UTF-8
  std::optional<std::string> get_optional_text(int index) const;
  bool get_bool(int index) const;                     // INTEGER, not 0 = true

  sqlite3_stmt* handle() const { return stmt_; }

 private:
  friend class Db;
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  [[noreturn]] void throw_type_error(int index) const;
  [[noreturn]] void throw_last_error() const;
  void check_bind(int rc);

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

// Runs a query expected to give one row and converts it with `read`; no row throws
// "Query returned no rows".
template <typename F>
auto query_row(Statement& stmt, F&& read) -> decltype(read(stmt)) {
  if (!stmt.step()) throw SqliteError(kNoRowsMessage, SQLITE_DONE);
  return read(stmt);
}

// Reads every row of a query with `read`, in row order.
template <typename F>
auto query_all(Statement& stmt, F&& read) -> std::vector<decltype(read(stmt))> {
  std::vector<decltype(read(stmt))> rows;
  while (stmt.step()) rows.push_back(read(stmt));
  return rows;
}

}  // namespace phorvex
