/*
 * Wraps SQLite's C interface in objects that own their handles and report failures as SqliteError.
 * A Db prepares Statements; the caller binds values, steps, and reads the columns of the current
 * row before stepping again. Failures of preparing, binding and running go through error_text,
 * which words them for the user and records them for the thread, so that Db::last_failure can
 * report them later. While another connection holds the lock, wait_while_busy decides whether
 * SQLite tries again, counting from when the running command was sent if that is known.
 */
#include "app/src/core/sqlite_db.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <utility>

#include "app/platform/disk_space.h"
#include "app/platform/user_messages.h"
#include "app/src/core/command_clock.h"
#include "app/src/core/utf8.h"

namespace phorvex {

namespace {

// The message belongs to the connection's latest call, so it must be read before the next call on
// it. Without a connection or a message, the general text of the code is used.
std::string sqlite_text(sqlite3* db, int rc) {
  const char* msg = db ? sqlite3_errmsg(db) : nullptr;
  if (msg && *msg) return msg;
  return sqlite3_errstr(rc);
}

// The catalog file of the connection; empty for a catalog in memory.
std::string catalog_file(sqlite3* db) {
  const char* name = db ? sqlite3_db_filename(db, "main") : nullptr;
  return name ? name : "";
}

std::string not_written(sqlite3* db, const std::string& reason) {
  const std::string file = catalog_file(db);
  return "The catalog couldn't record this: " + reason +
         (file.empty() ? std::string() : " (" + file + ")") + ". Nothing was changed in it.";
}

// Why a catalog is full: its disk, or (with room left on the disk) the largest size it may have.
std::string full_reason(sqlite3* db) {
  // With 1 MiB or more free, the disk can't be what stopped the write, so a size limit is named.
  // When the free space can't be found out, the disk is named.
  constexpr uint64_t kRoomLeft = 1024 * 1024;
  const std::string file = catalog_file(db);
  if (file.empty()) return "no space left on device";
  std::optional<uint64_t> room = free_bytes(file);
  if (room && *room >= kRoomLeft) return "it has reached the largest size it may have";
  return "no space left on device at " + disk_of(file);
}

// The last failure of a statement on this thread (the thread holding the catalog's lock), so that
// a unit of statements that SQLite ended on its own reports that failure rather than its end.
thread_local std::string last_failure_text;
// Each new failure on the thread overwrites the pair and a success doesn't clear it, so it is
// worth reading only once a unit is known to have ended early.
thread_local int last_failure_code = SQLITE_OK;

// Failures of the catalog file itself (its disk full or read-only, a write refused), and links to
// rows removed meanwhile, in words for the user; other texts as SQLite gives them.
std::string error_text(sqlite3* db, int rc) {
  std::string text = sqlite_text(db, rc);
  const int errno_value = db ? sqlite3_system_errno(db) : 0;
  // The low byte of an extended code is its primary code: SQLITE_IOERR_WRITE is 778, and 778 &
  // 0xff is 10, SQLITE_IOERR.
  switch (rc & 0xff) {
    case SQLITE_FULL:
      text = not_written(db, full_reason(db));
      break;
    case SQLITE_READONLY:
      text = not_written(db, "it can only be read");
      break;
    case SQLITE_BUSY:
      // Another process holds the catalog's file lock past the busy timeout.
      text = kCatalogInUseMessage;
      break;
    case SQLITE_CANTOPEN:
      text = not_written(db, "its folder can't be written");
      break;
    case SQLITE_IOERR:
      if (errno_value == ENOSPC) {
        text = not_written(db, "no space left on device at " + disk_of(catalog_file(db)));
      } else if (errno_value == EROFS || errno_value == EACCES || errno_value == EPERM) {
        text = not_written(db, "it can only be read");
      } else {
        // Without a system error number, SQLite's own text serves as the reason.
        const std::string why = errno_value ? std::strerror(errno_value) : text;
        text = not_written(db, "the disk failed (" + why + ")");
      }
      break;
    default:
      // Only the extended code tells a foreign key from the other constraints, which keep SQLite's
      // text.
      if ((db ? sqlite3_extended_errcode(db) : rc) == SQLITE_CONSTRAINT_FOREIGNKEY) {
        text = "What this refers to is no longer in the catalog: it was removed meanwhile";
      }
      break;
  }
  last_failure_text = text;
  last_failure_code = rc;
  return text;
}

const char* type_name(int type) {
  switch (type) {
    case SQLITE_INTEGER: return "Integer";
    case SQLITE_FLOAT: return "Real";
    case SQLITE_TEXT: return "Text";
    case SQLITE_BLOB: return "Blob";
    default: return "Null";
  }
}

}  // namespace

Db Db::open(const std::string& path) {
  sqlite3* handle = nullptr;
  // NOMUTEX leaves the connection without a lock of its own, so two threads must not use it at the
  // same time. URI lets the path be a "file:" name with parameters.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  int rc = sqlite3_open_v2(path.c_str(), &handle, flags, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually hands out a handle even when opening fails: the message is copied from it
    // first, then it is closed.
    std::string message = sqlite_text(handle, rc);
    sqlite3_close(handle);
    throw SqliteError(message, rc);
  }
  sqlite3_extended_result_codes(handle, 1);
  return Db(handle);
}

Db Db::open_memory() { return open(":memory:"); }

Db::Db(Db&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Db& Db::operator=(Db&& other) noexcept {
  if (this != &other) {
    if (db_) sqlite3_close_v2(db_);
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

// sqlite3_close_v2 puts off the real closing until the last statement is finalized, so a Statement
// that outlives its Db doesn't leave a dangling connection.
Db::~Db() {
  if (db_) sqlite3_close_v2(db_);
}

namespace {

using SteadyClock = std::chrono::steady_clock;

thread_local SteadyClock::time_point busy_since;

// What a command sent long ago still waits when it finds the database locked.
constexpr std::chrono::milliseconds kBusyGrace{250};

// SQLite's busy handler: `arg` carries the wait in milliseconds, counted from when the database
// was found locked or, inside a command, from when the command was sent (command_clock.h).
// Answers nonzero to try again.
int wait_while_busy(void* arg, int count) {
  const std::chrono::milliseconds wait{reinterpret_cast<intptr_t>(arg)};
  const auto now = SteadyClock::now();
  // SQLite counts the calls for one lock from 0, so a zero starts a new wait.
  if (count == 0) busy_since = now;
  auto until = busy_since + wait;
  // With a wait of 5000 ms, a command sent 1000 ms before the lock was met waits 4000 ms more. One
  // sent 4900 ms before would have 100 ms left, so the grace of 250 ms applies.
  if (const auto sent = CommandClock::sent_here()) until = std::max(*sent + wait, busy_since + kBusyGrace);
  if (now >= until) return 0;
  // Ten short sleeps catch a lock that is soon released, longer ones follow, and none runs past
  // the deadline.
  const auto step = std::min<SteadyClock::duration>(std::chrono::milliseconds(count < 10 ? 2 : 20), until - now);
  std::this_thread::sleep_for(step);
  return 1;
}

}  // namespace

void Db::set_busy_timeout(int ms) {
  // The number travels inside the pointer argument, so nothing has to be kept alive for the
  // handler. Zero or less removes the handler, and a locked database then fails at once.
  int rc = ms > 0 ? sqlite3_busy_handler(db_, wait_while_busy, reinterpret_cast<void*>(static_cast<intptr_t>(ms)))
                  : sqlite3_busy_timeout(db_, 0);
  if (rc != SQLITE_OK) throw SqliteError(error_text(db_, rc), rc);
}

void Db::execute_batch(const std::string& sql) {
  char* err = nullptr;
  // Execution stops at the first statement that fails; earlier ones keep their effect unless a
  // transaction around them is rolled back.
  int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    std::string message = error_text(db_, rc);
    sqlite3_free(err);
    throw SqliteError(message, rc);
  }
}

// Autocommit is off while a transaction is open, and SQLite turns it on again when it rolls back
// by itself.
bool Db::in_transaction() const { return sqlite3_get_autocommit(db_) == 0; }

SqliteError Db::last_failure() {
  if (last_failure_code == SQLITE_OK) {
    return SqliteError("The catalog undid this change after a failure: try again", SQLITE_ABORT);
  }
  return SqliteError(last_failure_text, last_failure_code);
}

Statement Db::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  // The length is passed, so the view needs no closing NUL. Only the first statement in the text
  // is compiled.
  int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) throw SqliteError(error_text(db_, rc), rc);
  return Statement(db_, stmt);
}

int64_t Db::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }

int Db::changes() const { return sqlite3_changes(db_); }

// Only the statement changes owner; the null left behind keeps the source's destructor from
// finalizing it again.
Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    if (stmt_) sqlite3_finalize(stmt_);
    db_ = other.db_;
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

Statement::~Statement() {
  if (stmt_) sqlite3_finalize(stmt_);
}

void Statement::check_bind(int rc) {
  if (rc != SQLITE_OK) throw SqliteError(error_text(db_, rc), rc);
}

// Parameters count from 1, columns from 0. A statement that has been stepped must be reset before
// it is bound again, or SQLite refuses the binding.
Statement& Statement::bind(int index, int64_t value) {
  check_bind(sqlite3_bind_int64(stmt_, index, value));
  return *this;
}

Statement& Statement::bind(int index, double value) {
  check_bind(sqlite3_bind_double(stmt_, index, value));
  return *this;
}

Statement& Statement::bind(int index, std::string_view value) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the caller's text may go away
  // before the statement runs.
  check_bind(sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT,
                                 SQLITE_UTF8));
  return *this;
}

Statement& Statement::bind_blob(int index, const void* bytes, size_t size) {
  // A null pointer would bind NULL; the "" keeps an empty blob a blob.
  check_bind(sqlite3_bind_blob64(stmt_, index, size ? bytes : "", size, SQLITE_TRANSIENT));
  return *this;
}

Statement& Statement::bind_null(int index) {
  check_bind(sqlite3_bind_null(stmt_, index));
  return *this;
}

void Statement::throw_last_error() const {
  int rc = sqlite3_errcode(db_);
  throw SqliteError(error_text(db_, rc), rc);
}

bool Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // sqlite3_step's code is the primary one; the connection's message holds the detail.
  std::string message = error_text(db_, rc);
  // Ends the failed run, so that the statement can be bound and stepped again.
  sqlite3_reset(stmt_);
  throw SqliteError(message, rc);
}

void Statement::run() {
  while (step()) {
  }
}

// The result is ignored because it only repeats the failure that step() has already thrown. Bound
// values survive a reset.
void Statement::reset() { sqlite3_reset(stmt_); }

void Statement::clear_bindings() { sqlite3_clear_bindings(stmt_); }

int Statement::column_count() const { return sqlite3_column_count(stmt_); }

int Statement::column_type(int index) const { return sqlite3_column_type(stmt_, index); }

std::string Statement::column_name(int index) const {
  const char* name = sqlite3_column_name(stmt_, index);
  return name ? name : "";
}

void Statement::throw_type_error(int index) const {
  throw SqliteError("Invalid column type " + std::string(type_name(column_type(index))) +
                        " at index: " + std::to_string(index) + ", name: " + column_name(index),
                    SQLITE_MISMATCH);
}

// The stored type is checked first because SQLite would convert silently: the text "12abc" would
// read as 12.
int64_t Statement::get_int64(int index) const {
  if (column_type(index) != SQLITE_INTEGER) throw_type_error(index);
  return sqlite3_column_int64(stmt_, index);
}

std::optional<int64_t> Statement::get_optional_int64(int index) const {
  if (column_type(index) == SQLITE_NULL) return std::nullopt;
  return get_int64(index);
}

double Statement::get_double(int index) const {
  int type = column_type(index);
  if (type == SQLITE_FLOAT) return sqlite3_column_double(stmt_, index);
  // Whole numbers may be stored as integers, so they are accepted; beyond 2^53 they may be
  // rounded.
  if (type == SQLITE_INTEGER) return static_cast<double>(sqlite3_column_int64(stmt_, index));
  throw_type_error(index);
}

std::optional<double> Statement::get_optional_double(int index) const {
  if (column_type(index) == SQLITE_NULL) return std::nullopt;
  return get_double(index);
}

std::string Statement::get_text(int index) const {
  if (column_type(index) != SQLITE_TEXT) throw_type_error(index);
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
  // The length is asked for after the text, as SQLite advises, and using it keeps NUL bytes inside
  // the value.
  std::string text(bytes ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(stmt_, index)));
  // SQLite doesn't check the encoding of stored text, so malformed bytes are stopped here.
  if (!is_valid_utf8(text)) {
    throw SqliteError("Conversion error from type Text at index: " + std::to_string(index) +
                          ", invalid utf-8 sequence",
                      SQLITE_MISMATCH);
  }
  return text;
}

std::optional<std::string> Statement::get_optional_text(int index) const {
  if (column_type(index) == SQLITE_NULL) return std::nullopt;
  return get_text(index);
}

// Any nonzero integer is true; a NULL throws, as in get_int64.
bool Statement::get_bool(int index) const { return get_int64(index) != 0; }

}  // namespace phorvex
