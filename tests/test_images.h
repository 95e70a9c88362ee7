// Generated pictures for image tests: solid colours, quadrants, stripes, and a TIFF writer.
// Header-only; used by tests and benchmarks.
// Pure functions; thread-safe.
#pragma once

#include <tiffio.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "app/src/images/image.h"

namespace phorvex::testing {

using Rgb = std::array<uint8_t, 3>;

inline Rgb pixel_at(const Image& image, uint32_t x, uint32_t y) {
  const uint8_t* p = image.pixel(x, y);
  return {p[0], p[1], p[2]};
}

inline Image solid_image(uint32_t w, uint32_t h, Rgb colour) {
  Image image(w, h);
  for (size_t i = 0; i < size_t{w} * h; ++i) {
    for (int c = 0; c < 3; ++c) image.rgb[i * 3 + c] = colour[c];
  }
  return image;
}

// Four quadrants: top-left, top-right, bottom-left, bottom-right.
inline Image quadrant_image(uint32_t w, uint32_t h, Rgb tl, Rgb tr, Rgb bl, Rgb br) {
  Image image(w, h);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      const Rgb& c = y < h / 2 ? (x < w / 2 ? tl : tr) : (x < w / 2 ? bl : br);
      for (int i = 0; i < 3; ++i) image.row(y)[size_t{x} * 3 + i] = c[i];
    }
  }
  return image;
}

// One-pixel black and white columns.
inline Image striped_image(uint32_t w, uint32_t h) {
  Image image(w, h);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t v = x % 2 ? 255 : 0;
      for (int i = 0; i < 3; ++i) image.row(y)[size_t{x} * 3 + i] = v;
    }
  }
  return image;
}

// Colour distance: the largest difference of one channel.
inline int colour_distance(Rgb a, Rgb b) {
  int d = 0;
  for (int i = 0; i < 3; ++i) d = std::max(d, std::abs(int{a[i]} - int{b[i]}));
  return d;
}

// Writes an 8-bit RGB TIFF, `rows_per_strip` rows per strip, uncompressed or LZW.
inline void write_tiff(const std::filesystem::path& path, const Image& image,
                       uint32_t rows_per_strip = 8, bool lzw = false) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) throw std::runtime_error("cannot write " + path.string());
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, image.width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, image.height);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rows_per_strip);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, lzw ? COMPRESSION_LZW : COMPRESSION_NONE);
  for (uint32_t y = 0; y < image.height; ++y) {
    TIFFWriteScanline(tif, const_cast<uint8_t*>(image.row(y)), y, 0);
  }
  TIFFClose(tif);
}

}  // namespace phorvex::testing
