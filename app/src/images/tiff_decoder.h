// TIFF decoding through libtiff, read from memory, with error and warning handlers of the one
// handle (nothing is printed, the first error becomes the message). Rows come out in stored order;
// the file's own orientation tag is not applied (the catalog orientation is, later).
// Thread-safe: every call has its own handle.
#pragma once

#include <string_view>

#include "app/src/images/decode_sink.h"

namespace phorvex {

// Decodes the first image of a TIFF into `sink`; throws DecodeError with libtiff's message.
Image decode_tiff(std::string_view bytes, DecodeSink& sink);

}  // namespace phorvex
