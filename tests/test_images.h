// Generated pictures for image tests: solid colours, quadrants, stripes, and writers of RGB and
// CMYK TIFFs, CMYK JPEGs and Photoshop documents.
// Header-only; used by tests and benchmarks.
// Pure functions; thread-safe.
#pragma once

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <tiffio.h>

#include <array>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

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

// The four inks of an RGB colour, 0 meaning no ink: black takes what the three colours share.
inline std::array<uint8_t, 4> cmyk_of(const uint8_t* rgb) {
  const int k = 255 - std::max({rgb[0], rgb[1], rgb[2]});
  std::array<uint8_t, 4> ink{0, 0, 0, static_cast<uint8_t>(k)};
  if (k == 255) return ink;
  for (int c = 0; c < 3; ++c) ink[c] = static_cast<uint8_t>((255 - rgb[c] - k) * 255 / (255 - k));
  return ink;
}

// A CMYK JPEG of `image`. With `adobe` it is written as Adobe's programs write it: an Adobe
// marker and inverted samples (255 no ink); without, plain samples and no marker.
inline std::string cmyk_jpeg(const Image& image, bool adobe, int quality = 95) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr errors;
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = image.width;
  cinfo.image_height = image.height;
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&cinfo);
  jpeg_set_colorspace(&cinfo, JCS_CMYK);
  cinfo.write_Adobe_marker = adobe ? TRUE : FALSE;
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<uint8_t> row(size_t{image.width} * 4);
  while (cinfo.next_scanline < image.height) {
    const uint8_t* rgb = image.row(cinfo.next_scanline);
    for (uint32_t x = 0; x < image.width; ++x) {
      auto ink = cmyk_of(rgb + size_t{x} * 3);
      for (int c = 0; c < 4; ++c) row[size_t{x} * 4 + c] = adobe ? 255 - ink[c] : ink[c];
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::string bytes(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return bytes;
}

// Writes a separated CMYK TIFF of `image`, 8 or 16 bits per ink, inks side by side or in planes.
inline void write_cmyk_tiff(const std::filesystem::path& path, const Image& image, int bits, bool planar) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) throw std::runtime_error("cannot write " + path.string());
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, image.width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, image.height);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
  TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 8);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  const int bytes = bits / 8;
  std::vector<uint8_t> row(size_t{image.width} * 4 * bytes);
  auto put = [&](size_t at, uint8_t ink) {
    if (bytes == 1) {
      row[at] = ink;
    } else {
      uint16_t wide = static_cast<uint16_t>(ink * 257);
      std::memcpy(&row[at * 2], &wide, 2);
    }
  };
  for (int plane = 0; plane < (planar ? 4 : 1); ++plane) {
    for (uint32_t y = 0; y < image.height; ++y) {
      for (uint32_t x = 0; x < image.width; ++x) {
        auto ink = cmyk_of(image.pixel(x, y));
        if (planar) {
          put(x, ink[plane]);
        } else {
          for (int c = 0; c < 4; ++c) put(size_t{x} * 4 + c, ink[c]);
        }
      }
      TIFFWriteScanline(tif, row.data(), y, static_cast<uint16_t>(plane));
    }
  }
  TIFFClose(tif);
}

// A Photoshop document whose merged image is `image` in the colour mode 1 (grey: the red
// channel), 3 (RGB) or 4 (CMYK), 8 or 16 bits per sample, raw or PackBits-compressed, with one
// extra (alpha) channel, no layers and no image resources.
inline std::string photoshop_document(const Image& image, int mode, int depth, bool packbits) {
  std::string out;
  auto be = [&](uint64_t v, int width) {
    for (int i = width - 1; i >= 0; --i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  const int colours = mode == 1 ? 1 : mode == 3 ? 3 : 4;
  const int channels = colours + 1;
  out += "8BPS";
  be(1, 2);
  be(0, 6);
  be(channels, 2);
  be(image.height, 4);
  be(image.width, 4);
  be(depth, 2);
  be(mode, 2);
  be(0, 4);  // colour mode data
  be(0, 4);  // image resources
  be(0, 4);  // layers and masks
  be(packbits ? 1 : 0, 2);
  // Every row of every channel, as stored before compression.
  std::vector<std::string> rows;
  for (int c = 0; c < channels; ++c) {
    for (uint32_t y = 0; y < image.height; ++y) {
      std::string row;
      for (uint32_t x = 0; x < image.width; ++x) {
        const uint8_t* p = image.pixel(x, y);
        uint8_t v = 255;  // alpha: opaque
        if (c < colours) v = mode == 4 ? 255 - cmyk_of(p)[c] : p[c];
        row.push_back(static_cast<char>(v));
        if (depth == 16) row.push_back(static_cast<char>(v));
      }
      rows.push_back(row);
    }
  }
  if (!packbits) {
    for (const auto& row : rows) out += row;
    return out;
  }
  // PackBits: runs of equal bytes (2..128) as one repeat, the rest as literals (1..128).
  std::vector<std::string> packed;
  for (const auto& row : rows) {
    std::string p;
    size_t i = 0;
    while (i < row.size()) {
      size_t run = 1;
      while (i + run < row.size() && run < 128 && row[i + run] == row[i]) ++run;
      if (run >= 2) {
        p.push_back(static_cast<char>(1 - static_cast<int>(run)));
        p.push_back(row[i]);
        i += run;
      } else {
        size_t n = 1;
        while (i + n < row.size() && n < 128 && !(i + n + 1 < row.size() && row[i + n] == row[i + n + 1])) ++n;
        p.push_back(static_cast<char>(n - 1));
        p += row.substr(i, n);
        i += n;
      }
    }
    packed.push_back(p);
  }
  for (const auto& p : packed) be(p.size(), 2);
  for (const auto& p : packed) out += p;
  return out;
}

}  // namespace phorvex::testing
