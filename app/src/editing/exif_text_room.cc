#include "app/src/editing/exif_text_room.h"

#include <string>

#include "app/src/catalog/write_mode.h"
#include "app/src/core/error.h"

namespace phorvex {

namespace {

struct TextField {
  std::string_view key;
  const char* label;
  const char* exif_tag;     // the EXIF text tag, or nullptr
  const char* windows_tag;  // the UCS-2 copy written where the file holds it, or nullptr
};

constexpr TextField kTextFields[] = {
    {"lens", "Lens", "LensModel", nullptr},
    {"copyright", "Copyright", "Copyright", nullptr},
    {"artist", "Artist", "Artist", "XPAuthor"},
    {"title", "Title", nullptr, "XPTitle"},
    {"caption", "Caption", "ImageDescription", "XPComment"},
};

const TextField* text_field(std::string_view key) {
  for (const TextField& field : kTextFields) {
    if (field.key == key) return &field;
  }
  return nullptr;
}

// UTF-16 code units of UTF-8 text: one per character, two for one beyond the basic plane.
size_t utf16_units(std::string_view text) {
  size_t units = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;
  }
  return units;
}

std::optional<std::string> stored_text(Statement& row, int column) {
  if (row.column_type(column) != SQLITE_TEXT) return std::nullopt;
  return row.get_text(column);
}

// JPEG keeps EXIF in one APP1 segment of at most 64 KB; a TIFF (or a raw file built like one)
// keeps it in the file's own directories, and other containers in blocks without that bound. A
// record that doesn't say the file's type counts as a JPEG.
bool exif_block_is_bounded(const ExifValue& record) {
  const ExifValue* file = record.is_object() ? record.find("File") : nullptr;
  const ExifValue* type = file && file->is_object() ? file->find("FileType") : nullptr;
  if (!type || !type->is_text()) return true;
  return type->string_value() == "JPEG" || type->string_value() == "MPO";
}

}  // namespace

bool is_exif_text_field(std::string_view key) { return text_field(key) != nullptr; }

size_t exif_text_bytes(std::string_view key, const std::optional<std::string>& text, const ExifValue& record) {
  const TextField* field = text_field(key);
  if (!field || !text || text->empty()) return 0;
  size_t bytes = field->exif_tag ? text->size() + 1 : 0;
  const ExifValue* exif = record.is_object() ? record.find("EXIF") : nullptr;
  if (field->windows_tag && exif && exif->is_object() && exif->find(field->windows_tag)) {
    bytes += 2 * (utf16_units(*text) + 1);
  }
  return bytes;
}

// What the message says of a field that grew past the room.
[[noreturn]] void refuse(const TextField& grown, size_t after);

void check_exif_text_room(Db& db, int64_t photo_id, std::span<const TextFieldEdit> edits) {
  if (read_write_mode(db) != WriteMode::kDirect) return;
  const TextField* grown = nullptr;  // the field that grows the most, named in the message
  size_t growth = 0, before = 0, after = 0;
  Statement row = db.prepare(
      "SELECT lens, copyright, artist, title, caption, raw_exif_json FROM photos WHERE id = ?1");
  row.bind(1, photo_id);
  if (!row.step()) return;
  ExifValue record;
  if (std::optional<std::string> json = stored_text(row, 5)) {
    try {
      record = parse_exif_json(*json);
    } catch (const Error&) {
    }
  }
  if (!exif_block_is_bounded(record)) return;
  for (size_t i = 0; i < std::size(kTextFields); ++i) {
    const TextField& field = kTextFields[i];
    const std::optional<std::string> text = stored_text(row, static_cast<int>(i));
    const size_t stored = exif_text_bytes(field.key, text, record);
    size_t edited = stored;
    for (const TextFieldEdit& edit : edits) {
      if (edit.key != field.key) continue;
      const auto* value = std::get_if<std::string>(edit.value);
      edited = exif_text_bytes(field.key, value ? std::optional<std::string>(*value) : std::nullopt, record);
    }
    before += stored;
    after += edited;
    if (edited > stored && edited - stored > growth) {
      grown = &field;
      growth = edited - stored;
    }
  }
  if (!grown || after <= kExifTextRoomBytes || after <= before) return;
  refuse(*grown, after);
}

void refuse(const TextField& grown, size_t after) {
  throw Error(std::string(grown.label) + " is too long for the photo's file: its EXIF text " +
              "would take " + std::to_string(after) + " bytes, and one EXIF block (64 KB in " +
              "all, camera data included) has room for " + std::to_string(kExifTextRoomBytes) +
              " bytes of text (sidecar mode has no such limit)");
}

void check_exif_text_room_for_save(std::span<const SavedText> texts, const ExifValue& record) {
  if (!exif_block_is_bounded(record)) return;
  const TextField* largest = nullptr;  // the pending field that takes the most, named in the message
  size_t largest_bytes = 0, after = 0;
  for (const SavedText& t : texts) {
    const size_t bytes = exif_text_bytes(t.key, t.text, record);
    after += bytes;
    if (t.pending && bytes > largest_bytes) {
      largest = text_field(t.key);
      largest_bytes = bytes;
    }
  }
  if (!largest || after <= kExifTextRoomBytes) return;
  // What the file's EXIF block holds now.
  size_t before = 0;
  const ExifValue* exif = record.is_object() ? record.find("EXIF") : nullptr;
  if (exif && exif->is_object()) {
    for (const auto& [tag, value] : exif->members()) {
      const std::optional<std::string> text = value.original_text();
      if (!text) continue;
      for (const TextField& field : kTextFields) {
        if (field.exif_tag && tag == field.exif_tag) before += text->size() + 1;
        if (field.windows_tag && tag == field.windows_tag) before += 2 * (utf16_units(*text) + 1);
      }
    }
  }
  if (after > before) refuse(*largest, after);
}

}  // namespace phorvex
