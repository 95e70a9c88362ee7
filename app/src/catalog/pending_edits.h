// The pending record: per photo, which of the fourteen editable fields and whether its keyword
// list changed since the photo's file was last read or written, each with the value the file
// holds, kept in the table `photo_pending_edits`. A field is pending when it was set to another
// value or cleared; setting it back to the file's value makes it not pending again. `dirty` of
// `photos` is kept equal to "the photo has something pending" by every function here.
//
// Saving writes exactly the pending entries and clears the record; discarding clears it; import
// and rescan leave pending fields (and pending keywords) alone and tell the record what the file
// holds now.
//
// Thread-safety: every function runs with the caller holding the catalog's `db` lock.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/src/core/sqlite_db.h"

namespace phorvex {

// The entry name of the keyword list in the record (editable fields use their wire keys, e.g.
// "title", "focalLength").
inline constexpr std::string_view kPendingKeywords = "keywords";

// A catalog cell as stored: NULL, INTEGER, REAL or TEXT.
using CellValue = std::variant<std::monostate, int64_t, double, std::string>;

// Same stored value: both NULL, equal numbers (an INTEGER and a REAL compare as numbers) or equal
// texts.
bool same_cell_value(const CellValue& a, const CellValue& b);

// Column `index` of the current row of `stmt` with its stored type (a BLOB reads as NULL).
CellValue read_cell(const Statement& stmt, int index);
void bind_cell(Statement& stmt, int index, const CellValue& value);

// What is pending for one photo.
struct PendingEdits {
  std::set<std::string> fields;  // editable field keys ("title", "gpsLat", ...)
  bool keywords = false;

  bool empty() const { return fields.empty() && !keywords; }
  bool has_field(std::string_view key) const { return fields.count(std::string(key)) > 0; }
};

// The photo's pending entries (empty for a clean photo or an id without a row).
PendingEdits pending_edits(Db& db, int64_t photo_id);

// Records an edit of field `key` whose catalog cell goes from `before` to `after` (call it with
// the cell's value before the update; the caller writes the cell). A field not yet pending
// becomes pending with `before` as its file value unless `after` equals `before`; a pending field
// whose file value equals `after` stops being pending. Updates `dirty`. An id without a row
// records nothing.
void note_field_edit(Db& db, int64_t photo_id, std::string_view key, const CellValue& before,
                     const CellValue& after);

// The same for the keyword list, with the lists as the catalog reads them back (`before` read
// before the links were replaced, `after` after).
void note_keywords_edit(Db& db, int64_t photo_id, const std::vector<std::string>& before,
                        const std::vector<std::string>& after);

// The value the file holds for pending field `key` (nothing when the field is not pending or the
// value is not known: records from before values were kept).
std::optional<CellValue> pending_file_value(Db& db, int64_t photo_id, std::string_view key);

// The keyword list the file held when the keywords became pending, as the catalog read it;
// nothing when the keywords are not pending or that list is not known.
std::optional<std::vector<std::string>> pending_file_keywords(Db& db, int64_t photo_id);

// Import and rescan: the file now holds `file_value` for field `key`, while the catalog keeps
// `catalog_value` (the pending edit). Nothing happens for a field that is not pending; a pending
// field whose edit equals what the file holds now stops being pending, any other remembers the
// new file value. Updates `dirty`.
void note_file_value(Db& db, int64_t photo_id, std::string_view key, const CellValue& file_value,
                     const CellValue& catalog_value);

// The same for pending keywords: the file's list and the catalog's list.
void note_file_keywords(Db& db, int64_t photo_id, const std::vector<std::string>& file_keywords,
                        const std::vector<std::string>& catalog_keywords);

// After a successful save or discard: nothing is pending but the fields of `kept` (a save that
// left them unwritten), and `dirty` says whether anything is.
void clear_pending_edits(Db& db, int64_t photo_id, const std::set<std::string>& kept = {});

// Sets `dirty` of the photo to whether anything is pending.
void sync_dirty_flag(Db& db, int64_t photo_id);

// Creates `photo_pending_edits` when the catalog lacks it, folding in what older catalogs kept:
// each row of the former table of cleared fields stays a pending clear, and every photo that was
// dirty keeps its keywords and each field with a value pending (which fields it changed was not
// recorded; their file values are unknown). Runs after the column migrations; a second run
// changes nothing.
void run_pending_edits_migration(Db& db);

}  // namespace phorvex
