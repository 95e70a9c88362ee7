// The records the editing commands take from the page, with their camelCase keys: field edits,
// the values an Undo puts back, what to remove from exported copies, and renames. Decoded by CommandInput; plain values, safe to
// copy between threads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace phorvex {

// One field edit: a field key of the editable fields and its text ({"field", "value"}).
struct FieldValue {
  std::string field;
  std::string value;
};

// A value a photo held, with its stored kind: none (null), a whole number, a number or a text.
using RememberedValue = std::variant<std::monostate, int64_t, double, std::string>;

// One field of a photo as it was ({"field", "value"}).
struct RememberedField {
  std::string field;
  RememberedValue value;
};

// A photo as an edit found it, for that edit's Undo ({"photoId", "fields", "keywords"}): the
// fields the edit touched and, when it touched them, the keyword list (null otherwise).
struct RememberedPhoto {
  int64_t photo_id = 0;
  std::vector<RememberedField> fields;
  std::optional<std::vector<std::string>> keywords;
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
