/*
 * Opens the bytes through libtiff's client callbacks, then takes one of two paths: separated CMYK
 * in strips is read by scanline and converted to RGB here, while everything else goes through
 * libtiff's RGBA reader. Both paths check the size before they allocate pixel buffers, begin the
 * sink once, add RGB rows from the top a band at a time and end with its finish. One TiffSource
 * serves the callbacks and the error handler, so it must outlive the handle.
 */
#include "app/src/images/tiff_decoder.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace phorvex {

namespace {

struct TiffSource {
  std::string_view bytes;
  uint64_t offset = 0;
  std::string first_error;
};

// Near the end it copies only what is left: with 10 bytes, offset 8 and size 4 it copies 2 and
// moves the offset to 10. At or past the end it answers 0, which also keeps the subtraction below
// from wrapping.
tmsize_t on_read(thandle_t handle, void* out, tmsize_t size) {
  auto* s = static_cast<TiffSource*>(handle);
  if (size <= 0 || s->offset >= s->bytes.size()) return 0;
  size_t n = std::min<uint64_t>(static_cast<uint64_t>(size), s->bytes.size() - s->offset);
  std::memcpy(out, s->bytes.data() + s->offset, n);
  s->offset += n;
  return static_cast<tmsize_t>(n);
}

tmsize_t on_write(thandle_t, void*, tmsize_t) { return -1; }

// The position may land beyond the end, where on_read answers 0. A negative offset arrives as a
// huge unsigned value, and the wrapping addition still moves the position back.
toff_t on_seek(thandle_t handle, toff_t offset, int whence) {
  auto* s = static_cast<TiffSource*>(handle);
  uint64_t base = whence == SEEK_CUR ? s->offset : whence == SEEK_END ? s->bytes.size() : 0;
  s->offset = base + offset;
  return s->offset;
}

int on_close(thandle_t) { return 0; }
toff_t on_size(thandle_t handle) { return static_cast<TiffSource*>(handle)->bytes.size(); }
int on_map(thandle_t, void**, toff_t*) { return 0; }
void on_unmap(thandle_t, void*, toff_t) {}

// Later messages are dropped because they tend to be consequences of the first. Answering 1 tells
// libtiff the message is dealt with, so its global handler is not called.
int on_error(TIFF*, void* user, const char*, const char* fmt, va_list args) {
  auto* s = static_cast<TiffSource*>(user);
  if (s->first_error.empty()) {
    char text[512];
    std::vsnprintf(text, sizeof text, fmt, args);
    s->first_error = text;
  }
  return 1;
}

int on_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffHandle {
  TIFF* tif = nullptr;
  ~TiffHandle() {
    if (tif) TIFFClose(tif);
  }
};

// Declared after the TiffHandle in decode_tiff, so it is ended while the TIFF is still open.
struct RgbaImage {
  TIFFRGBAImage img{};
  bool begun = false;
  ~RgbaImage() {
    if (begun) TIFFRGBAImageEnd(&img);
  }
};

[[noreturn]] void fail(const TiffSource& source, const char* fallback) {
  throw DecodeError(source.first_error.empty() ? std::string(fallback) : source.first_error);
}

// Rows decoded per call: a whole strip or row of tiles, so no strip is decoded twice.
uint32_t band_height(TIFF* tif, uint32_t height) {
  uint32_t band = 0;
  if (TIFFIsTiled(tif)) {
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &band);
  } else {
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &band);
  }
  // Without a rows-per-strip tag the default is 4294967295, meaning one strip, and a 100-row image
  // gets a band of 100. A tile length that can't be read stays 0 and becomes 1, so the callers'
  // loops still advance. The height must be at least 1.
  return std::clamp<uint32_t>(band, 1, height);
}

// CMYK (no ink is 0) to RGB, the same rule the JPEG decoder uses.
uint8_t from_ink(unsigned ink, unsigned black) {
  // Adding 127 rounds to the nearest value: ink 100 with black 55 gives 155 * 200 = 31000, and
  // 31127 / 255 is 122, where plain division would give 121.
  return static_cast<uint8_t>(((255 - ink) * (255 - black) + 127) / 255);
}

// Separated CMYK in strips, 8 or 16 bits per sample, contiguous or planar; extra samples after
// the four inks are ignored. libtiff's RGBA reader refuses all but the 8-bit forms.
bool is_plain_cmyk(TIFF* tif) {
  uint16_t photometric = 0, inkset = INKSET_CMYK, samples = 0, bits = 0;
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) || photometric != PHOTOMETRIC_SEPARATED) return false;
  TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inkset);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  // Tiled files are turned away because decode_cmyk reads scanlines, which libtiff offers only for
  // strips.
  return inkset == INKSET_CMYK && samples >= 4 && (bits == 8 || bits == 16) && !TIFFIsTiled(tif);
}

// Expects a file that is_plain_cmyk accepted: the ink offsets rely on at least four samples of 8
// or 16 bits.
Image decode_cmyk(TIFF* tif, const TiffSource& source, DecodeSink& sink) {
  uint32_t width = 0, height = 0;
  uint16_t samples = 0, bits = 0, planar = PLANARCONFIG_CONTIG;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  const Size full{width, height};
  DecodeSink::check_size(full);
  sink.begin(full, full);

  const bool contiguous = planar == PLANARCONFIG_CONTIG;
  const size_t bytes_per_sample = bits / 8;
  const size_t step = contiguous ? samples : 1;  // samples between one pixel's ink and the next's
  const tmsize_t scanline = TIFFScanlineSize(tif);
  // Keeps every sample read below inside its row. For 100 pixels of 16 bits, five contiguous
  // samples need 1000 bytes, while a planar row holds one ink and needs 200.
  const size_t needed = size_t{width} * step * bytes_per_sample;
  if (scanline <= 0 || size_t(scanline) < needed) fail(source, "the TIFF image data could not be read");
  const uint32_t band = band_height(tif, height);
  // One band of rows, each ink in its own plane when the file is planar: ink c of row y at
  // row y's start + c * band * scanline.
  std::vector<uint8_t> rows(size_t(scanline) * band * (contiguous ? 1 : 4));
  std::vector<uint8_t> rgb(size_t{width} * 3);
  for (uint32_t top = 0; top < height; top += band) {
    const uint32_t count = std::min(band, height - top);
    // A planar file keeps each ink in its own strips, so a plane's whole band is read before the
    // next plane. Alternating planes on every row would make libtiff switch strips and decode
    // their beginnings again.
    for (uint16_t plane = 0; plane < (contiguous ? 1 : 4); ++plane) {
      for (uint32_t y = 0; y < count; ++y) {
        uint8_t* row = rows.data() + (size_t{plane} * band + y) * size_t(scanline);
        if (TIFFReadScanline(tif, row, top + y, plane) < 0) fail(source, "the TIFF image data could not be read");
      }
    }
    for (uint32_t y = 0; y < count; ++y) {
      auto ink = [&](uint32_t x, unsigned c) -> unsigned {
        // In a planar file with a band of 16, ink 2 of row 3 is in buffer row 2 * 16 + 3 = 35. In
        // a contiguous file with five samples, ink 3 of pixel 10 is sample 53.
        size_t row = contiguous ? y : size_t{c} * band + y;
        size_t sample = contiguous ? size_t{x} * step + c : x;
        const uint8_t* at = rows.data() + row * size_t(scanline) + sample * bytes_per_sample;
        if (bytes_per_sample == 1) return *at;
        uint16_t wide;  // libtiff hands 16-bit samples over in the machine's byte order
        std::memcpy(&wide, at, 2);
        // Keeps the high byte, so 0xABCD becomes 0xAB.
        return wide >> 8;
      };
      for (uint32_t x = 0; x < width; ++x) {
        const unsigned black = ink(x, 3);
        for (unsigned c = 0; c < 3; ++c) rgb[size_t{x} * 3 + c] = from_ink(ink(x, c), black);
      }
      sink.add_row(rgb.data());
    }
  }
  return sink.finish();
}

}  // namespace

Image decode_tiff(std::string_view bytes, DecodeSink& sink) {
  TiffSource source{bytes};
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options, on_error, &source);
  TIFFOpenOptionsSetWarningHandlerExtR(options, on_warning, &source);
  TiffHandle handle;
  // The "m" in the mode turns memory mapping off, so the data comes through on_read.
  handle.tif = TIFFClientOpenExt("image", "rm", &source, on_read, on_write, on_seek, on_close,
                                 on_size, on_map, on_unmap, options);
  // The handle has its own copy of the handlers, so the options can be freed here whether or not
  // the open succeeded.
  TIFFOpenOptionsFree(options);
  if (!handle.tif) fail(source, "not a readable TIFF image");
  if (is_plain_cmyk(handle.tif)) return decode_cmyk(handle.tif, source, sink);

  // libtiff writes its reason here and expects room for 1024 characters.
  char message[1024] = "";
  if (!TIFFRGBAImageOK(handle.tif, message)) throw DecodeError(message);
  RgbaImage rgba;
  // The 0 turns stop-on-error off: a strip that decodes only in part is still drawn instead of
  // failing the image.
  if (!TIFFRGBAImageBegin(&rgba.img, handle.tif, 0, message)) throw DecodeError(message);
  rgba.begun = true;
  rgba.img.req_orientation = rgba.img.orientation;  // stored order, no flip

  const Size full{rgba.img.width, rgba.img.height};
  DecodeSink::check_size(full);
  sink.begin(full, full);
  const uint32_t band = band_height(handle.tif, full.height);
  std::vector<uint32_t> raster(size_t{full.width} * band);
  std::vector<uint8_t> rgb(size_t{full.width} * 3);
  for (uint32_t top = 0; top < full.height; top += band) {
    uint32_t rows = std::min(band, full.height - top);
    // The offset selects the band within the image, while the output starts at the front of the
    // raster: raster row y is image row top + y.
    rgba.img.row_offset = static_cast<int>(top);
    rgba.img.col_offset = 0;
    if (!TIFFRGBAImageGet(&rgba.img, raster.data(), full.width, rows)) {
      fail(source, "the TIFF image data could not be read");
    }
    for (uint32_t y = 0; y < rows; ++y) {
      // Each pixel is one 32-bit value with red in the lowest byte; its alpha is dropped.
      const uint32_t* abgr = raster.data() + size_t{y} * full.width;
      for (uint32_t x = 0; x < full.width; ++x) {
        rgb[size_t{x} * 3] = static_cast<uint8_t>(TIFFGetR(abgr[x]));
        rgb[size_t{x} * 3 + 1] = static_cast<uint8_t>(TIFFGetG(abgr[x]));
        rgb[size_t{x} * 3 + 2] = static_cast<uint8_t>(TIFFGetB(abgr[x]));
      }
      sink.add_row(rgb.data());
    }
  }
  return sink.finish();
}

}  // namespace phorvex
