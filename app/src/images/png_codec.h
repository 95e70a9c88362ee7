// PNG decoding and encoding through libpng's classic interface. Decoding expands palettes and low
// bit depths, reduces 16-bit samples to 8 bits, turns grey into RGB and drops alpha.
// Thread-safe: every call has its own libpng state and error handler.
#pragma once

#include <string>
#include <string_view>

#include "app/src/images/decode_sink.h"

namespace phorvex {

// Decodes a PNG into `sink`; throws DecodeError with libpng's message.
Image decode_png(std::string_view bytes, DecodeSink& sink);

// Encodes 8-bit RGB as a PNG; throws Error with libpng's message.
std::string encode_png(const Image& image);

}  // namespace phorvex
