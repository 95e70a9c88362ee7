/*
 * Source rows are added into running sums per target column and channel, and a target row is
 * written as soon as the last source row of its block is in. Column blocks are computed once in
 * the constructor, row blocks as rows arrive, both by the same formula. Rows must come in order
 * from the top, since both row counters only move forward. finish moves the image out, so the
 * averager is spent afterwards.
 */
#include "app/src/images/block_averager.h"

#include <algorithm>
#include <cstring>

namespace phorvex {

namespace {

// The block [begin, end) of source indices that target index t covers.
void block_bounds(uint64_t t, uint64_t source, uint64_t target, uint32_t& begin, uint32_t& end) {
  // The product is taken in 64 bits before dividing. Mapping 5 onto 2 gives [0, 2) for t = 0 and
  // [2, 5) for t = 1.
  uint64_t b = t * source / target;
  uint64_t e = (t + 1) * source / target;
  // Mapping 2 onto 4 gives b = e = 0 for t = 0; widening to [0, 1) keeps the area from being zero
  // in the division later.
  if (e <= b) e = b + 1;
  begin = static_cast<uint32_t>(b);
  end = static_cast<uint32_t>(e);
}

}  // namespace

BlockAverager::BlockAverager(Size source, Size target)
    : source_(source), target_(target), out_(target.width, target.height) {
  col_begin_.resize(target.width);
  col_end_.resize(target.width);
  for (uint32_t x = 0; x < target.width; ++x) {
    block_bounds(x, source.width, target.width, col_begin_[x], col_end_[x]);
  }
  sums_.assign(size_t{target.width} * 3, 0);
}

void BlockAverager::accumulate(const uint8_t* rgb) {
  uint64_t* sum = sums_.data();
  for (uint32_t x = 0; x < target_.width; ++x, sum += 3) {
    const uint8_t* p = rgb + size_t{col_begin_[x]} * 3;
    const uint8_t* end = rgb + size_t{col_end_[x]} * 3;
    uint64_t r = 0, g = 0, b = 0;
    for (; p < end; p += 3) {
      r += p[0];
      g += p[1];
      b += p[2];
    }
    sum[0] += r;
    sum[1] += g;
    sum[2] += b;
  }
  ++rows_in_block_;
}

void BlockAverager::emit_target_row() {
  uint8_t* out = out_.row(target_row_);
  const uint64_t* sum = sums_.data();
  for (uint32_t x = 0; x < target_.width; ++x) {
    uint64_t area = uint64_t{col_end_[x] - col_begin_[x]} * rows_in_block_;
    // Adding half the area rounds to nearest: a 2 x 2 block with sum 510 gives (510 + 2) / 4 =
    // 128.
    for (int c = 0; c < 3; ++c) out[size_t{x} * 3 + c] = static_cast<uint8_t>((sum[size_t{x} * 3 + c] + area / 2) / area);
  }
  std::fill(sums_.begin(), sums_.end(), 0);
  rows_in_block_ = 0;
  ++target_row_;
}

void BlockAverager::add_row(const uint8_t* rgb) {
  uint32_t row = source_row_++;
  // A source row feeds one target row when shrinking, possibly several in a row when enlarging.
  while (target_row_ < target_.height) {
    uint32_t begin, end;
    block_bounds(target_row_, source_.height, target_.height, begin, end);
    if (row < begin || row >= end) return;
    accumulate(rgb);
    // After a finished block the loop tries the same source row on the next target row. With 2
    // rows onto 6, source row 0 fills target rows 0 to 2 and stops at row 3, whose block begins at
    // 1.
    if (row + 1 != end) return;
    emit_target_row();
  }
}

Image BlockAverager::finish() { return std::move(out_); }

Image block_average(const Image& source, Size target) {
  BlockAverager averager(source.size(), target);
  for (uint32_t y = 0; y < source.height; ++y) averager.add_row(source.row(y));
  return averager.finish();
}

}  // namespace phorvex
