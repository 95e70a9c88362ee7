// Image: a decoded picture as 8-bit RGB samples, row by row from the top, three bytes per pixel.
// A plain value; not shared between threads while being changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace phorvex {

struct Size {
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const Size&) const = default;
};

struct Image {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3 bytes
  // The decoder already turned the picture by the file's own rotation and mirroring (a HEIF
  // file's transform properties), which take the place of any EXIF orientation.
  bool turned_by_file = false;

  Image() = default;
  Image(uint32_t w, uint32_t h) : width(w), height(h), rgb(size_t{w} * h * 3) {}

  Size size() const { return {width, height}; }
  uint8_t* row(uint32_t y) { return rgb.data() + size_t{y} * width * 3; }
  const uint8_t* row(uint32_t y) const { return rgb.data() + size_t{y} * width * 3; }
  const uint8_t* pixel(uint32_t x, uint32_t y) const { return row(y) + size_t{x} * 3; }
};

}  // namespace phorvex
