// The intent record of saves: before a save writes a photo's file or sidecar, the table
// `photo_save_intents` holds what it is about to write (each pending field's value, the keyword
// list, the write mode) and the stamps the files had, written in the same unit as the save's
// plan. The save's own record of the written photo removes the entry. An entry that outlives its
// save (the program was killed while ExifTool wrote, or the catalog failed before it could record
// the write) is settled at the next start or save by what the files hold: when they hold exactly
// those values the photo counts as saved (its written fields are no longer pending and the row
// keeps the files' new stamps); otherwise the entry goes and the photo keeps its edits. So the
// program always knows its own writes, and the catalog lock need not be held while files are
// written: an edit made meanwhile stays pending over what the save wrote.
// Thread-safety: the Db-taking functions run with the caller holding the catalog's `db` lock;
// the set of saves in flight is shared by every thread behind its own lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/src/catalog/file_stamp.h"
#include "app/src/catalog/pending_edits.h"
#include "app/src/catalog/write_mode.h"
#include "app/src/core/sqlite_db.h"

namespace phorvex {

struct SaveIntent {
  int64_t photo_id = 0;
  WriteMode mode = WriteMode::kSidecar;
  // Each field written, by key, with the value written (NULL: cleared).
  std::vector<std::pair<std::string, CellValue>> fields;
  // When the keywords are written: the photo's list as the catalog holds it, and the keywords
  // the save takes out of the file.
  std::optional<std::vector<std::string>> keywords;
  std::vector<std::string> removed_keywords;
  PhotoStamps stamps;  // the files as the save found them
};


// The catalog's value of the editable field `key` of the photo (NULL without a row).
CellValue field_cell(Db& db, int64_t photo_id, std::string_view key);

// Writes (or replaces) the photo's entry and marks it in flight in this process. Throws
// SqliteError.
void record_save_intent(Db& db, const SaveIntent& intent);

// Removes the photo's entry (after the save's own record), and its in-flight mark.
void clear_save_intent(Db& db, int64_t photo_id);

// Forgets the in-flight mark of a photo whose entry stays for the next start or save (the
// catalog could not record its save).
void leave_save_intent(int64_t photo_id);

// The save's record of the photo's written files: each written field stops being pending where
// the catalog still holds the written value and otherwise stays pending over it (an edit made
// while the files were written); the keywords likewise, the row taking `file_keywords` (what the
// file or sidecar lists now) when its list is still the one written. Does not touch stamps.
void record_written(Db& db, const SaveIntent& intent, const std::vector<std::string>& file_keywords);

// Settles every entry not in flight in this process (see above) and answers how many photos
// counted as saved. An entry whose photo can't be read stays for the next try. What the entry's
// killed write left beside the photo or its sidecar (ExifTool's "NAME_exiftool_tmp") goes first.
size_t settle_interrupted_saves(Db& db);

}  // namespace phorvex
