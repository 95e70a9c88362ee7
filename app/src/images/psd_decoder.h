// Decoding a Photoshop document's merged image (the image data section that follows the layers):
// raw or PackBits-compressed, 8 or 16 bits per sample, in RGB, grayscale (and duotone, shown as
// its grey) or CMYK; extra channels such as alpha are ignored. Documents of the large form are
// read too. Images above the decode cap are refused before any pixel is decoded.
// Thread-safe; never reads outside `bytes`.
#pragma once

#include <string_view>

#include "app/src/images/decode_sink.h"

namespace phorvex {

// Decodes the merged image into `sink`; throws DecodeError when the document has none that this
// reader understands (another colour mode, depth or compression) or its data is cut short.
Image decode_psd(std::string_view bytes, DecodeSink& sink);

}  // namespace phorvex
