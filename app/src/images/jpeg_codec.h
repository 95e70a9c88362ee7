// JPEG decoding and encoding through libjpeg-turbo.
// When the sink fits the image into a box, decoding scales in the DCT domain to the smallest
// scale n/8 whose output is still at least twice the target on both sides, and the sink
// block-averages the rest of the way; the target size is always computed from the full size.
// Thread-safe: every call has its own codec state and error handler.
#pragma once

#include <string>
#include <string_view>

#include "app/src/images/decode_sink.h"
#include "app/src/images/image.h"

namespace phorvex {

// Decodes a JPEG into `sink`; throws DecodeError with libjpeg's message.
Image decode_jpeg(std::string_view bytes, DecodeSink& sink);

// The number of colour components the JPEG stores (1 grey, 3 YCbCr or RGB, 4 CMYK), from its
// header alone; throws DecodeError with libjpeg's message.
int jpeg_components(std::string_view bytes);

// Encodes 8-bit RGB as a baseline JPEG; throws Error with libjpeg's message.
std::string encode_jpeg(const Image& image, int quality);

}  // namespace phorvex
