// HEIC files for picture tests: one made the way a user's tools make it (heif-enc from a PNG, then
// ExifTool writing its EXIF orientation), and one the way phones make it (stored sideways with a
// rotation property, and an EXIF orientation that repeats it), written through libheif.
// Test-only; blocking (child processes); thread-safe.
#pragma once

#include <libheif/heif.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "app/platform/process_runner.h"
#include "app/src/images/image.h"
#include "app/src/images/png_codec.h"
#include "tests/test_support.h"

namespace phorvex::testing {

// Writes the EXIF orientation of `path` with the system's ExifTool.
inline void set_exif_orientation(const std::filesystem::path& path, int orientation) {
  ProcessOutput out = run_process("exiftool", {"-q", "-overwrite_original", "-n",
                                               "-Orientation=" + std::to_string(orientation), path.string()});
  if (!out.success()) throw std::runtime_error("exiftool could not write the orientation: " + out.stderr_bytes);
}

// A HEIC of `image` made by heif-enc, its EXIF orientation `orientation` (none when 0).
inline std::filesystem::path heif_enc_file(const std::filesystem::path& path, const Image& image, int orientation) {
  std::filesystem::path png = path.string() + ".png";
  write_file(png, encode_png(image));
  ProcessOutput out = run_process("heif-enc", {"-q", "92", "-o", path.string(), png.string()});
  std::filesystem::remove(png);
  if (!out.success()) throw std::runtime_error("heif-enc failed: " + out.stderr_bytes + out.stdout_bytes);
  if (orientation) set_exif_orientation(path, orientation);
  return path;
}

// A HEIC whose stored picture is `stored`, shown turned by `orientation` through the file's own
// rotation and mirroring properties, its EXIF orientation saying the same.
inline std::filesystem::path turned_heic_file(const std::filesystem::path& path, const Image& stored, int orientation) {
  heif_context* context = heif_context_alloc();
  heif_encoder* encoder = nullptr;
  heif_image* picture = nullptr;
  heif_encoding_options* options = heif_encoding_options_alloc();
  bool ok = heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok &&
            heif_image_create(int(stored.width), int(stored.height), heif_colorspace_RGB,
                              heif_chroma_interleaved_RGB, &picture).code == heif_error_Ok &&
            heif_image_add_plane(picture, heif_channel_interleaved, int(stored.width), int(stored.height), 8).code == heif_error_Ok;
  if (ok) {
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(picture, heif_channel_interleaved, &stride);
    for (uint32_t y = 0; y < stored.height; ++y) std::memcpy(plane + size_t(y) * stride, stored.row(y), size_t{stored.width} * 3);
    heif_encoder_set_lossy_quality(encoder, 92);
    options->image_orientation = static_cast<heif_orientation>(orientation);
    ok = heif_context_encode_image(context, picture, encoder, options, nullptr).code == heif_error_Ok &&
         heif_context_write_to_file(context, path.c_str()).code == heif_error_Ok;
  }
  heif_encoding_options_free(options);
  if (picture) heif_image_release(picture);
  if (encoder) heif_encoder_release(encoder);
  heif_context_free(context);
  if (!ok) throw std::runtime_error("libheif could not write " + path.string());
  set_exif_orientation(path, orientation);
  return path;
}

}  // namespace phorvex::testing
