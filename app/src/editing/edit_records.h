// The records the editing commands take from the page, with their camelCase keys: field edits,
// what to remove from exported copies, and renames. Decoded by CommandInput; plain values, safe to
// copy between threads.
#pragma once

#include <cstdint>
#include <string>

namespace phorvex {

// One field edit: a field key of the editable fields and its text ({"field", "value"}).
struct FieldValue {
  std::string field;
  std::string value;
};

// What to remove from exported copies ({"gps", "serialNumbers", "makerNotes",
// "keywordsAndCredit", "everything"}).
struct StripOptionsInput {
  bool gps = false;
  bool serial_numbers = false;
  bool maker_notes = false;
  bool keywords_and_credit = false;
  bool everything = false;
};

// One rename ({"photoId", "newFilename"}).
struct RenameRequest {
  int64_t photo_id = 0;
  std::string new_filename;
};

}  // namespace phorvex
