// Decoding an image file's bytes, whatever their format (recognised from the content): JPEG, PNG,
// TIFF, HEIF (HEIC) or a Photoshop document's merged image, into 8-bit RGB. Images above
// kMaxDecodePixels are refused before any pixel is decoded.
// Failures throw DecodeError with the decoder's own text.
// Thread-safe.
#pragma once

#include <string_view>

#include "app/src/images/decode_sink.h"
#include "app/src/images/image.h"

namespace phorvex {

// The whole image at its own size.
Image decode_image(std::string_view bytes);

// The image scaled to fit `box` (fit rule, block averaging), without holding it at full size.
Image decode_fitted(std::string_view bytes, Size box);

}  // namespace phorvex
