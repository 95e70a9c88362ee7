#include "app/src/editing/exif_text_room.h"

#include <string>

#include "app/src/core/error.h"

namespace phorvex {

namespace {

struct TextField {
  std::string_view key;
  const char* column;
  const char* label;
};

constexpr TextField kTextFields[] = {
    {"lens", "lens", "Lens"},       {"copyright", "copyright", "Copyright"},
    {"artist", "artist", "Artist"}, {"title", "title", "Title"},
    {"caption", "caption", "Caption"},
};

size_t text_bytes(const ParsedFieldValue& value) {
  const auto* text = std::get_if<std::string>(&value);
  return text ? text->size() : 0;
}

}  // namespace

bool is_exif_text_field(std::string_view key) {
  for (const TextField& field : kTextFields) {
    if (field.key == key) return true;
  }
  return false;
}

void check_exif_text_room(Db& db, int64_t photo_id, std::span<const TextFieldEdit> edits) {
  const TextField* grown = nullptr;  // the field that grows the most, named in the message
  size_t growth = 0, before = 0, after = 0;
  Statement row = db.prepare(
      "SELECT length(CAST(lens AS BLOB)), length(CAST(copyright AS BLOB)),\n"
      "    length(CAST(artist AS BLOB)), length(CAST(title AS BLOB)),\n"
      "    length(CAST(caption AS BLOB)) FROM photos WHERE id = ?1");
  row.bind(1, photo_id);
  if (!row.step()) return;
  for (size_t i = 0; i < std::size(kTextFields); ++i) {
    const TextField& field = kTextFields[i];
    const size_t stored = row.column_type(static_cast<int>(i)) == SQLITE_NULL
                              ? 0
                              : static_cast<size_t>(row.get_int64(static_cast<int>(i)));
    size_t edited = stored;
    for (const TextFieldEdit& edit : edits) {
      if (edit.key == field.key) edited = text_bytes(*edit.value);
    }
    before += stored;
    after += edited;
    if (edited > stored && edited - stored > growth) {
      grown = &field;
      growth = edited - stored;
    }
  }
  if (!grown || after <= kExifTextRoomBytes || after <= before) return;
  throw Error(std::string(grown->label) + " is too long for the photo's file: its text fields " +
              "would take " + std::to_string(after) + " bytes, and one EXIF block (64 KB in " +
              "all, camera data included) has room for " + std::to_string(kExifTextRoomBytes) +
              " bytes of text");
}

}  // namespace phorvex
