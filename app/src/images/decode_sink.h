// DecodeSink: where a decoder delivers its rows. It either keeps the whole image or block-averages
// it on the fly to the size the image takes inside a box (the fit rule), so a large photo never
// has to be held at full size. It also enforces the decode cap. DecodeError is the failure of
// every decoder; its message is the decoder's own text.
// Not thread-safe; one sink per decode.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "app/src/core/error.h"
#include "app/src/images/block_averager.h"
#include "app/src/images/image.h"

namespace phorvex {

// Images that declare more pixels than this are not decoded at all.
inline constexpr uint64_t kMaxDecodePixels = 200'000'000;

class DecodeError : public Error {
 public:
  using Error::Error;
};

class DecodeSink {
 public:
  // Without a box the sink keeps the image at the size the decoder delivers.
  explicit DecodeSink(std::optional<Size> box) : box_(box) {}

  // The size the finished image has for an image that is `full` pixels large.
  Size target_for(Size full) const;
  // Throws DecodeError when `full` is empty or above the decode cap.
  static void check_size(Size full);
  // Starts an image of `full` size that the decoder delivers at `delivered` size (smaller when
  // the decoder scaled while decoding).
  void begin(Size full, Size delivered);
  // The next delivered row, delivered.width RGB pixels.
  void add_row(const uint8_t* rgb);
  Image finish();

 private:
  std::optional<Size> box_;
  Size delivered_;
  uint32_t rows_ = 0;
  Image whole_;                              // when the delivered size is the target
  std::unique_ptr<BlockAverager> averager_;  // otherwise
};

}  // namespace phorvex
