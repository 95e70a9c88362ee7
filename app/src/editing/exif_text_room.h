// How much text a photo's file can hold: in direct mode the lens, copyright, artist and caption
// are written into the file's EXIF block (and the title, artist and caption also into the UCS-2
// copies Windows keeps there, where the file has them). A JPEG keeps that block in one APP1
// segment of at most 64 KB in all, camera data, maker notes and thumbnail included. A block that
// grows past it is split in two by the writer, and other programs then read only the first half
// (losing the date and the exposure). So the text EXIF stores for one photo gets half of the
// block, measured in the bytes EXIF stores (UTF-8 with its terminator; two bytes a UTF-16 unit in
// the Windows copies), and an edit that would make it longer is refused before anything is
// written. A sidecar's XMP has no such limit, and neither has text EXIF doesn't hold, nor a file
// that is not a JPEG (a TIFF keeps EXIF in its own directories, without the 64 KB bound).
// Thread-safety: the caller holds the catalog's `db` lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/src/core/sqlite_db.h"
#include "app/src/editing/editable_field.h"
#include "app/src/exiftool/exif_json.h"

namespace phorvex {

// The bytes of text EXIF may store for one photo.
inline constexpr size_t kExifTextRoomBytes = 32768;

// One validated edit of a photo's field, as the check reads it.
struct TextFieldEdit {
  std::string_view key;
  const ParsedFieldValue* value;
};

// True for the fields whose text may be written into the EXIF block.
bool is_exif_text_field(std::string_view key);

// The bytes EXIF stores for the text `text` of the field `key` in a file whose record (grouped,
// as the catalog keeps it) is `record`: 0 for a field EXIF doesn't hold or no text.
size_t exif_text_bytes(std::string_view key, const std::optional<std::string>& text, const ExifValue& record);

// In direct mode, throws Error saying the text is too long for the file when `edits` would make
// the photo's EXIF text take more than kExifTextRoomBytes and more than it takes now (an edit
// that shortens or keeps the text always passes); the message names the field that grows the
// most. Fields not edited count with their stored text. In sidecar mode, or for an id without a
// row, it passes.
void check_exif_text_room(Db& db, int64_t photo_id, std::span<const TextFieldEdit> edits);

// One text field's value as a direct-mode save writes it.
struct SavedText {
  std::string_view key;
  std::optional<std::string> text;
  bool pending = false;
};

// The same check when a direct-mode save is about to write `texts` (every text field, with the
// catalog's values) into the file whose record is `record` (edits made in sidecar mode were not
// checked): throws when a pending field makes the EXIF text take more than kExifTextRoomBytes and
// more than the file's EXIF text takes now.
void check_exif_text_room_for_save(std::span<const SavedText> texts, const ExifValue& record);

}  // namespace phorvex
