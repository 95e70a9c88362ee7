// PhotoKeywordMap: every photo's keyword names in one query, for the library snapshot. A photo
// without keywords has no entry; each list is in NOCASE name order.
// Thread-safety: runs with the caller holding the catalog's `db` lock.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/src/core/sqlite_db.h"

namespace phorvex {

using PhotoKeywordMap = std::unordered_map<int64_t, std::vector<std::string>>;

// The current row of the keyword query: (photo id, keyword name).
std::pair<int64_t, std::string> read_photo_keyword_row(const Statement& row);

// The photo's keyword names in NOCASE order; empty for a photo without keywords or without row.
std::vector<std::string> photo_keyword_names(Db& db, int64_t photo_id);

// Runs the keyword query and groups the names by photo id; a failing row throws its error.
PhotoKeywordMap load_photo_keyword_map(Db& db);

// The same lists already written as JSON arrays of strings, for writing the snapshot without
// building records. Thread-safety: plain value.
class PhotoKeywordJson {
 public:
  // Runs the keyword query; a failing row throws its error.
  static PhotoKeywordJson load(Db& db);
  // The photo's list as JSON text, "[]" for a photo without keywords.
  std::string_view find(int64_t photo_id) const;

 private:
  std::vector<int64_t> ids_;     // ascending, as the query orders them
  std::vector<size_t> offsets_;  // start of each id's array in text_, plus the end
  std::string text_;
};

}  // namespace phorvex
