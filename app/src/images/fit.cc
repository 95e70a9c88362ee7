/*
 * The smaller of the two side ratios scales both sides, so the image touches the box on one side
 * and stays inside on the other, up to rounding. 6000 x 4000 in 480 x 480 has ratio 0.08 and gives
 * 480 x 320.
 */
#include "app/src/images/fit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace phorvex {

namespace {

constexpr double kMaxSide = std::numeric_limits<uint32_t>::max();

uint32_t rounded_side(double value) {
  double r = std::round(value);
  if (r < 1) return 1;
  if (r > kMaxSide) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(r);
}

}  // namespace

Size fit_within(Size image, Size box) {
  // Returning early keeps the divisions below from dividing by zero.
  if (image.width == 0 || image.height == 0) return {0, 0};
  double w = image.width;
  double h = image.height;
  double ratio = std::min(box.width / w, box.height / h);
  double new_w = std::round(w * ratio);
  double new_h = std::round(h * ratio);
  if (new_w > kMaxSide) return {rounded_side(kMaxSide), rounded_side(h * kMaxSide / w)};
  if (new_h > kMaxSide) return {rounded_side(w * kMaxSide / h), rounded_side(kMaxSide)};
  return {rounded_side(new_w), rounded_side(new_h)};
}

}  // namespace phorvex
