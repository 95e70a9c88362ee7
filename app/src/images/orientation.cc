/*
 * Copies each output pixel from the source position that a per-orientation formula names, so the
 * result has no gaps whatever the turn.
 */
#include "app/src/images/orientation.h"

#include <cstring>

namespace phorvex {

namespace {

// Builds the turned image: output pixel (x, y) comes from source pixel `from(x, y)`.
template <typename From>
Image remap(const Image& src, uint32_t out_w, uint32_t out_h, From from) {
  Image out(out_w, out_h);
  for (uint32_t y = 0; y < out_h; ++y) {
    uint8_t* dst = out.row(y);
    for (uint32_t x = 0; x < out_w; ++x, dst += 3) {
      auto [sx, sy] = from(x, y);
      // `from` must stay inside the source image; the three bytes copied match the step of `dst`.
      std::memcpy(dst, src.pixel(sx, sy), 3);
    }
  }
  return out;
}

}  // namespace

Image apply_orientation(Image image, int64_t orientation) {
  if (image.turned_by_file) return image;
  const uint32_t w = image.width;
  const uint32_t h = image.height;
  struct Point {
    uint32_t x, y;
  };
  switch (orientation) {
    case 2:
      return remap(image, w, h, [&](uint32_t x, uint32_t y) { return Point{w - 1 - x, y}; });
    case 3:
      return remap(image, w, h, [&](uint32_t x, uint32_t y) { return Point{w - 1 - x, h - 1 - y}; });
    case 4:
      return remap(image, w, h, [&](uint32_t x, uint32_t y) { return Point{x, h - 1 - y}; });
    // Cases 5 to 8 swap width and height, so x runs to h - 1 and y to w - 1.
    case 5:
      return remap(image, h, w, [&](uint32_t x, uint32_t y) { return Point{y, x}; });
    case 6:
      // With w = 3 and h = 2, output pixel (0, 0) comes from source (0, 1), the bottom-left
      // corner.
      return remap(image, h, w, [&](uint32_t x, uint32_t y) { return Point{y, h - 1 - x}; });
    case 7:
      return remap(image, h, w, [&](uint32_t x, uint32_t y) { return Point{w - 1 - y, h - 1 - x}; });
    case 8:
      return remap(image, h, w, [&](uint32_t x, uint32_t y) { return Point{w - 1 - y, x}; });
    default:
      return image;
  }
}

}  // namespace phorvex
