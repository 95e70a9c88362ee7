#include "app/src/images/jpeg_codec.h"

// clang-format off
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <cstdlib>
#include <vector>

namespace phorvex {

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back to
// the function that armed `jump`. Warnings (corrupt but readable data) are not printed.
struct JpegErrors {
  jpeg_error_mgr mgr;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void on_jpeg_error(j_common_ptr cinfo) {
  auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, errors->message);
  longjmp(errors->jump, 1);
}

void on_jpeg_output(j_common_ptr) {}

void install_errors(JpegErrors& errors) {
  jpeg_std_error(&errors.mgr);
  errors.mgr.error_exit = on_jpeg_error;
  errors.mgr.output_message = on_jpeg_output;
  errors.message[0] = '\0';
}

// Everything a decode owns lives here, in the caller's frame, so that the jump back into
// run_decode skips no destructor and no local of run_decode is needed after the jump.
struct JpegDecoder {
  jpeg_decompress_struct cinfo;
  JpegErrors errors;
  bool created = false;
  std::vector<uint8_t> scanline;
  std::vector<uint8_t> rgb;

  ~JpegDecoder() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
};

// CMYK (Adobe's inverted form when the Adobe marker says so) to RGB.
void cmyk_to_rgb(const uint8_t* cmyk, uint8_t* rgb, uint32_t width, bool inverted) {
  for (uint32_t x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
    unsigned k = inverted ? cmyk[3] : 255 - cmyk[3];
    for (int c = 0; c < 3; ++c) {
      unsigned v = inverted ? cmyk[c] : 255 - cmyk[c];
      rgb[c] = static_cast<uint8_t>((v * k + 127) / 255);
    }
  }
}

// Picks the DCT scale n/8 (n = 1..8) with the smallest output still at least twice `target`.
void choose_scale(jpeg_decompress_struct& cinfo, Size full, Size target) {
  cinfo.scale_denom = 8;
  cinfo.scale_num = 8;
  if (uint64_t{target.width} * 2 > full.width || uint64_t{target.height} * 2 > full.height) return;
  for (unsigned n = 1; n < 8; ++n) {
    cinfo.scale_num = n;
    jpeg_calc_output_dimensions(&cinfo);
    if (cinfo.output_width >= uint64_t{target.width} * 2 &&
        cinfo.output_height >= uint64_t{target.height} * 2) {
      return;
    }
  }
  cinfo.scale_num = 8;
}

// Answers false when libjpeg gave up (the message is in d.errors).
// Creates the decompressor over `bytes` and reads the header. Called after the caller armed the
// error jump, which a failure here takes.
void read_header(JpegDecoder& d, std::string_view bytes) {
  d.created = true;
  jpeg_create_decompress(&d.cinfo);
  jpeg_mem_src(&d.cinfo, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&d.cinfo, TRUE);
}

bool run_decode(JpegDecoder& d, std::string_view bytes, DecodeSink& sink) {
  d.cinfo.err = &d.errors.mgr;
  if (setjmp(d.errors.jump)) return false;
  read_header(d, bytes);

  const Size full{d.cinfo.image_width, d.cinfo.image_height};
  DecodeSink::check_size(full);
  const bool cmyk = d.cinfo.jpeg_color_space == JCS_CMYK || d.cinfo.jpeg_color_space == JCS_YCCK;
  d.cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  choose_scale(d.cinfo, full, sink.target_for(full));
  jpeg_start_decompress(&d.cinfo);

  const Size delivered{d.cinfo.output_width, d.cinfo.output_height};
  sink.begin(full, delivered);
  d.scanline.resize(size_t{delivered.width} * d.cinfo.output_components);
  if (cmyk) d.rgb.resize(size_t{delivered.width} * 3);
  while (d.cinfo.output_scanline < d.cinfo.output_height) {
    JSAMPROW row = d.scanline.data();
    if (jpeg_read_scanlines(&d.cinfo, &row, 1) != 1) break;
    if (cmyk) {
      cmyk_to_rgb(d.scanline.data(), d.rgb.data(), delivered.width, d.cinfo.saw_Adobe_marker);
      sink.add_row(d.rgb.data());
    } else {
      sink.add_row(d.scanline.data());
    }
  }
  return true;
}

struct JpegEncoder {
  jpeg_compress_struct cinfo;
  JpegErrors errors;
  bool created = false;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;

  ~JpegEncoder() {
    if (created) jpeg_destroy_compress(&cinfo);
    std::free(buffer);
  }
};

bool run_encode(JpegEncoder& e, const Image& image, int quality) {
  e.cinfo.err = &e.errors.mgr;
  if (setjmp(e.errors.jump)) return false;
  e.created = true;
  jpeg_create_compress(&e.cinfo);
  jpeg_mem_dest(&e.cinfo, &e.buffer, &e.size);
  e.cinfo.image_width = image.width;
  e.cinfo.image_height = image.height;
  e.cinfo.input_components = 3;
  e.cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&e.cinfo);
  jpeg_set_quality(&e.cinfo, quality, TRUE);
  jpeg_start_compress(&e.cinfo, TRUE);
  while (e.cinfo.next_scanline < e.cinfo.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(image.row(e.cinfo.next_scanline));
    jpeg_write_scanlines(&e.cinfo, &row, 1);
  }
  jpeg_finish_compress(&e.cinfo);
  return true;
}

bool run_read_header(JpegDecoder& d, std::string_view bytes) {
  d.cinfo.err = &d.errors.mgr;
  if (setjmp(d.errors.jump)) return false;
  read_header(d, bytes);
  return true;
}

}  // namespace

int jpeg_components(std::string_view bytes) {
  JpegDecoder decoder;
  install_errors(decoder.errors);
  if (!run_read_header(decoder, bytes)) throw DecodeError(decoder.errors.message);
  return decoder.cinfo.num_components;
}

Image decode_jpeg(std::string_view bytes, DecodeSink& sink) {
  JpegDecoder decoder;
  install_errors(decoder.errors);
  if (!run_decode(decoder, bytes, sink)) throw DecodeError(decoder.errors.message);
  return sink.finish();
}

std::string encode_jpeg(const Image& image, int quality) {
  JpegEncoder encoder;
  install_errors(encoder.errors);
  if (!run_encode(encoder, image, quality)) throw Error(encoder.errors.message);
  return std::string(reinterpret_cast<const char*>(encoder.buffer), encoder.size);
}

}  // namespace phorvex
