// The argument records that commands take from the page (objects inside the argument object),
// with their camelCase keys. Decoded by CommandInput; plain values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// One photo of a contact sheet ({"id", "captionLines", "columns"}).
struct ContactSheetPhotoInput {
  int64_t id = 0;
  std::vector<std::string> caption_lines;
  std::vector<std::string> columns;
};

}  // namespace phorvex
