/*
 * begin picks the destination and must run before any row: a plain image when the delivered size
 * is already the target, otherwise an averager. add_row and finish then follow whichever was set
 * up, and the row count tells finish whether the image is complete.
 */
#include "app/src/images/decode_sink.h"

#include <cstring>
#include <string>

#include "app/src/images/fit.h"

namespace phorvex {

Size DecodeSink::target_for(Size full) const { return box_ ? fit_within(full, *box_) : full; }

void DecodeSink::check_size(Size full) {
  if (full.width == 0 || full.height == 0) throw DecodeError("the image has no pixels");
  uint64_t pixels = uint64_t{full.width} * full.height;
  if (pixels > kMaxDecodePixels) {
    throw DecodeError("the image is too large to decode (" + std::to_string(full.width) + " x " +
                      std::to_string(full.height) + " pixels)");
  }
}

void DecodeSink::begin(Size full, Size delivered) {
  check_size(full);
  delivered_ = delivered;
  rows_ = 0;
  // The target is worked out from the full size, so rounding in a decoder's own downscaling can't
  // shift the final dimensions.
  Size target = target_for(full);
  if (target == delivered) {
    whole_ = Image(delivered.width, delivered.height);
  } else {
    averager_ = std::make_unique<BlockAverager>(delivered, target);
  }
}

void DecodeSink::add_row(const uint8_t* rgb) {
  // Surplus rows are dropped; copying one would write past the end of whole_.
  if (rows_ >= delivered_.height) return;
  if (averager_) {
    averager_->add_row(rgb);
  } else {
    std::memcpy(whole_.row(rows_), rgb, size_t{delivered_.width} * 3);
  }
  ++rows_;
}

Image DecodeSink::finish() {
  if (rows_ < delivered_.height) throw DecodeError("the image data ended early");
  return averager_ ? averager_->finish() : std::move(whole_);
}

}  // namespace phorvex
