// How much text a photo's file can hold: the text fields (lens, copyright, artist, title,
// caption) are written into the file's EXIF block, which a JPEG keeps in one APP1 segment of at
// most 64 KB in all, camera data, maker notes and thumbnail included. A block that grows past it
// is split in two by the writer, and other programs then read only the first half (losing the
// date and the exposure). So the text fields of one photo together get half of the block, and an
// edit that would make them longer than that is refused before anything is written.
// Thread-safety: the caller holds the catalog's `db` lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "app/src/core/sqlite_db.h"
#include "app/src/editing/editable_field.h"

namespace phorvex {

// The bytes of UTF-8 text the text fields of one photo may take together.
inline constexpr size_t kExifTextRoomBytes = 32768;

// One validated edit of a photo's field, as the check reads it.
struct TextFieldEdit {
  std::string_view key;
  const ParsedFieldValue* value;
};

// True for the fields whose text is written into the EXIF block.
bool is_exif_text_field(std::string_view key);

// Throws Error saying the text is too long for the file when `edits` would make the photo's text
// fields take more than kExifTextRoomBytes together and more than they take now (an edit that
// shortens or keeps the text always passes); the message names the field that grows the most.
// Fields not edited count with their stored text. An id without a row passes.
void check_exif_text_room(Db& db, int64_t photo_id, std::span<const TextFieldEdit> edits);

}  // namespace phorvex
