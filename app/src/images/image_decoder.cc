/*
 * The format is sniffed from the bytes, and the bytes then go with a sink to the matching decoder.
 * The two entry points differ only in the sink: without a box it keeps the delivered size, with
 * one it scales to fit while rows arrive.
 */
#include "app/src/images/image_decoder.h"

#include "app/src/images/heif_decoder.h"
#include "app/src/images/image_format.h"
#include "app/src/images/jpeg_codec.h"
#include "app/src/images/png_codec.h"
#include "app/src/images/psd_decoder.h"
#include "app/src/images/tiff_decoder.h"

namespace phorvex {

namespace {

Image decode_into(std::string_view bytes, DecodeSink& sink) {
  switch (sniff_image_format(bytes)) {
    case ImageFormat::kJpeg:
      return decode_jpeg(bytes, sink);
    case ImageFormat::kPng:
      return decode_png(bytes, sink);
    case ImageFormat::kTiff:
      return decode_tiff(bytes, sink);
    case ImageFormat::kHeif:
      return decode_heif(bytes, sink);
    case ImageFormat::kPsd:
      return decode_psd(bytes, sink);
    // Listing this value instead of using a default lets the compiler warn when a new format has
    // no case. It leaves the switch for the throw below.
    case ImageFormat::kUnknown:
      break;
  }
  throw DecodeError("the image format could not be determined");
}

}  // namespace

Image decode_image(std::string_view bytes) {
  DecodeSink sink(std::nullopt);
  return decode_into(bytes, sink);
}

Image decode_fitted(std::string_view bytes, Size box) {
  DecodeSink sink(box);
  return decode_into(bytes, sink);
}

}  // namespace phorvex
