// BlockAverager: the thumbnail resampler. Every target pixel is the rounded mean of the block of
// source pixels that falls on it: target column x covers source columns
// [x * sw / tw, (x + 1) * sw / tw) (integer division), rows likewise, so when shrinking each
// source pixel counts for exactly one target pixel. When enlarging, a block narrower than one
// pixel takes the one source pixel it starts in. No other filter is applied.
//
// Rows arrive one at a time, from the top, so a decoder can stream into it without holding the
// whole source image. Not thread-safe; one averager per decode.
#pragma once

#include <cstdint>
#include <vector>

#include "app/src/images/image.h"

namespace phorvex {

class BlockAverager {
 public:
  BlockAverager(Size source, Size target);

  // Adds the next source row: source.width RGB pixels.
  void add_row(const uint8_t* rgb);
  // The target image; call after all source rows were added.
  Image finish();

 private:
  void accumulate(const uint8_t* rgb);
  void emit_target_row();

  Size source_;
  Size target_;
  std::vector<uint32_t> col_begin_;  // per target column: first source column of its block
  std::vector<uint32_t> col_end_;    // per target column: one past its last source column
  std::vector<uint64_t> sums_;       // per target column and channel, the current target row
  uint32_t rows_in_block_ = 0;
  uint32_t source_row_ = 0;
  uint32_t target_row_ = 0;
  Image out_;
};

// Block-averages a whole image to `target`.
Image block_average(const Image& source, Size target);

}  // namespace phorvex
