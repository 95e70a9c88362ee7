// HEIF (HEIC) decoding through libheif: the file's primary image, turned by the file's own
// rotation and mirroring properties when it has them (the image is then marked turned_by_file,
// so the EXIF orientation, which only repeats them, is not applied a second time), deeper
// samples reduced to 8 bits, alpha dropped. Images above the decode cap are refused before any
// pixel is decoded.
// Thread-safe: every call has its own libheif context.
#pragma once

#include <string>
#include <string_view>

#include "app/src/images/decode_sink.h"

namespace phorvex {

// Decodes the primary image into `sink`; throws DecodeError with libheif's message.
Image decode_heif(std::string_view bytes, DecodeSink& sink);

// The primary image's Exif block as a TIFF structure ("II*" or "MM*" first); empty when the file
// has none or can't be read.
std::string heif_exif(std::string_view bytes);

}  // namespace phorvex
