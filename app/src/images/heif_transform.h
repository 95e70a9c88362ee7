// Whether a HEIF file's primary image carries rotation or mirroring properties ("irot", "imir"),
// read from the file's box structure alone (nothing is decoded). A file with them is shown turned
// by them, and its EXIF orientation, which only repeats them, must not be applied again.
// Pure function; thread-safe; never reads outside `bytes`.
#pragma once

#include <string_view>

namespace phorvex {

// False as well for bytes that are not a well-formed HEIF box structure.
bool heif_primary_image_is_turned(std::string_view bytes);

}  // namespace phorvex
