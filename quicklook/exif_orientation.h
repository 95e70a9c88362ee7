// Reading a picture's EXIF orientation straight from its bytes, without ExifTool: the Exif block
// of a JPEG (APP1), tag 274 of a TIFF's first directory, a PNG's eXIf chunk, or a HEIC's Exif
// item (found through libheif).
// Pure function; thread-safe; never reads outside `bytes`.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace phorvex::preview {

// The orientation value 1 to 8, or none when the bytes carry none (or a value outside 1 to 8).
std::optional<int> read_exif_orientation(std::string_view bytes);

// The same inside a TIFF structure ("II*\0" or "MM\0*" first).
std::optional<int> tiff_orientation(std::string_view tiff);

}  // namespace phorvex::preview
