/*
 * Moves images between PNG bytes in memory and rows of 8-bit RGB. Each public function keeps one
 * state struct on its stack and hands libpng its address, through which the callbacks find the
 * bytes and the message buffer. The run_ functions arm the error jump and do the work. A libpng
 * failure jumps back there, comes out as false, and the public function turns it into an
 * exception.
 */
#include "app/src/images/png_codec.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace phorvex {

namespace {

// Everything a decode owns lives here, in the caller's frame, so that libpng's jump back into
// run_decode skips no destructor.
struct PngDecoder {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::string_view bytes;
  size_t offset = 0;
  char message[256] = "";
  std::vector<uint8_t> row;
  std::vector<uint8_t> whole;      // interlaced images only
  std::vector<png_bytep> rows;     // interlaced images only

  ~PngDecoder() {
    // The info struct may still be null here, when creating it was what failed.
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
};

[[noreturn]] void on_png_error(png_structp png, png_const_charp text) {
  auto* d = static_cast<PngDecoder*>(png_get_error_ptr(png));
  // Copied before the jump so the caller can still read it; text beyond 255 characters is cut off.
  std::snprintf(d->message, sizeof d->message, "%s", text);
  png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

void on_png_read(png_structp png, png_bytep out, png_size_t length) {
  auto* d = static_cast<PngDecoder*>(png_get_io_ptr(png));
  // `offset` never passes the end, so the subtraction can't wrap. png_error doesn't return, so a
  // short read never reaches the copy.
  if (length > d->bytes.size() - d->offset) png_error(png, "unexpected end of PNG data");
  std::memcpy(out, d->bytes.data() + d->offset, length);
  d->offset += length;
}

// Answers false when libpng gave up (the message is in d.message).
bool run_decode(PngDecoder& d, DecodeSink& sink) {
  // Must be armed before the calls below, since on_png_error jumps to this point.
  if (setjmp(png_jmpbuf(d.png))) return false;
  png_set_read_fn(d.png, &d, on_png_read);
  png_read_info(d.png, d.info);

  const Size full{png_get_image_width(d.png, d.info), png_get_image_height(d.png, d.info)};
  DecodeSink::check_size(full);
  // Transparency given for a palette becomes an alpha channel here, which the strip below then
  // drops.
  png_set_expand(d.png);
  png_set_scale_16(d.png);
  png_set_strip_alpha(d.png);
  png_set_gray_to_rgb(d.png);
  const int passes = png_set_interlace_handling(d.png);
  // Makes the info struct describe the rows after the transforms; without it the check below would
  // see the stored layout.
  png_read_update_info(d.png, d.info);
  // Every buffer below counts on three bytes per pixel: a width of 100 must give 300.
  if (png_get_rowbytes(d.png, d.info) != size_t{full.width} * 3) {
    png_error(d.png, "unsupported PNG pixel layout");
  }

  sink.begin(full, full);
  if (passes == 1) {
    d.row.resize(size_t{full.width} * 3);
    for (uint32_t y = 0; y < full.height; ++y) {
      png_read_row(d.png, d.row.data(), nullptr);
      sink.add_row(d.row.data());
    }
  } else {
    // Early interlace passes fill only some pixels of the image, so no row can go to the sink
    // until the last pass is done.
    d.whole.resize(size_t{full.width} * 3 * full.height);
    d.rows.resize(full.height);
    // The pointers stay valid because `whole` isn't resized again.
    for (uint32_t y = 0; y < full.height; ++y) d.rows[y] = d.whole.data() + size_t{y} * full.width * 3;
    png_read_image(d.png, d.rows.data());
    for (uint32_t y = 0; y < full.height; ++y) sink.add_row(d.rows[y]);
  }
  return true;
}

struct PngEncoder {
  png_structp png = nullptr;
  png_infop info = nullptr;
  char message[256] = "";
  std::string out;

  ~PngEncoder() {
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  }
};

[[noreturn]] void on_png_write_error(png_structp png, png_const_charp text) {
  auto* e = static_cast<PngEncoder*>(png_get_error_ptr(png));
  std::snprintf(e->message, sizeof e->message, "%s", text);
  png_longjmp(png, 1);
}

void on_png_write(png_structp png, png_bytep data, png_size_t length) {
  static_cast<PngEncoder*>(png_get_io_ptr(png))->out.append(reinterpret_cast<const char*>(data), length);
}

// Nothing is buffered on this side. A null flush function would make libpng fall back to its own
// stdio one.
void on_png_flush(png_structp) {}

bool run_encode(PngEncoder& e, const Image& image) {
  if (setjmp(png_jmpbuf(e.png))) return false;
  png_set_write_fn(e.png, &e, on_png_write, on_png_flush);
  png_set_IHDR(e.png, e.info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(e.png, e.info);
  for (uint32_t y = 0; y < image.height; ++y) png_write_row(e.png, image.row(y));
  // Writes the closing chunk, without which the PNG is incomplete.
  png_write_end(e.png, nullptr);
  return true;
}

}  // namespace

std::string encode_png(const Image& image) {
  PngEncoder encoder;
  encoder.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &encoder, on_png_write_error, on_png_warning);
  if (!encoder.png) throw Error("could not start the PNG encoder");
  encoder.info = png_create_info_struct(encoder.png);
  if (!encoder.info) throw Error("could not start the PNG encoder");
  if (!run_encode(encoder, image)) throw Error(encoder.message);
  // A member isn't moved automatically on return, so the explicit move saves copying the whole
  // file.
  return std::move(encoder.out);
}

Image decode_png(std::string_view bytes, DecodeSink& sink) {
  PngDecoder decoder;
  decoder.bytes = bytes;
  decoder.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &decoder, on_png_error, on_png_warning);
  if (!decoder.png) throw DecodeError("could not start the PNG decoder");
  decoder.info = png_create_info_struct(decoder.png);
  if (!decoder.info) throw DecodeError("could not start the PNG decoder");
  if (!run_decode(decoder, sink)) throw DecodeError(decoder.message);
  return sink.finish();
}

}  // namespace phorvex
