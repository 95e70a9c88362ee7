/*
 * Copies a result row out of SQLite into owned values and binds such values back as statement
 * parameters. Reading picks the variant alternative from the column's storage class, and binding
 * visits that alternative, so an integer never turns into text on the way.
 */
#include "app/src/trash/row_snapshot.h"

namespace phorvex {

namespace {

SqlValue column_value(sqlite3_stmt* stmt, int index) {
  switch (sqlite3_column_type(stmt, index)) {
    case SQLITE_INTEGER:
      return static_cast<int64_t>(sqlite3_column_int64(stmt, index));
    case SQLITE_FLOAT:
      return sqlite3_column_double(stmt, index);
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, index));
      // The length comes from SQLite rather than from a terminator, so text with a NUL byte inside
      // keeps its full length. The byte count is asked for after the text, when it describes the
      // UTF-8 form.
      return std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(stmt, index)));
    }
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, index));
      SqlBlob blob;
      // An empty blob reads as a null pointer with length 0, which gives an empty range.
      blob.bytes.assign(bytes, bytes + sqlite3_column_bytes(stmt, index));
      return blob;
    }
    default:
      return std::monostate{};
  }
}

}  // namespace

RowSnapshot read_row_as_pairs(const Statement& stmt) {
  RowSnapshot row;
  const int count = stmt.column_count();
  row.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) row.emplace_back(stmt.column_name(i), column_value(stmt.handle(), i));
  return row;
}

void bind_sql_value(Statement& stmt, int index, const SqlValue& value) {
  struct Binder {
    Statement& stmt;
    int index;
    void operator()(std::monostate) const { stmt.bind_null(index); }
    void operator()(int64_t v) const { stmt.bind(index, v); }
    void operator()(double v) const { stmt.bind(index, v); }
    void operator()(const std::string& v) const { stmt.bind(index, std::string_view(v)); }
    void operator()(const SqlBlob& v) const { stmt.bind_blob(index, v.bytes.data(), v.bytes.size()); }
  };
  std::visit(Binder{stmt, index}, value);
}

}  // namespace phorvex
