#include "app/src/thumbnails/thumbnail_maker.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/src/core/error.h"
#include "app/src/images/file_extension.h"
#include "app/src/images/image_decoder.h"
#include "app/src/images/jpeg_codec.h"
#include "app/src/images/orientation.h"
#include "app/src/thumbnails/interactive_read_gate.h"
#include "app/src/thumbnails/thumbnail_name.h"

namespace phorvex {

namespace {

constexpr const char* kNoPreview = "no preview:";

std::atomic<uint64_t> temporary_counter{0};

// "<destination without .jpg>.jpg.tmp-<pid>-<counter>".
std::string temporary_path(const std::string& destination) {
  std::filesystem::path path(destination);
  path.replace_extension(".jpg.tmp-" + std::to_string(::getpid()) + "-" +
                         std::to_string(temporary_counter.fetch_add(1)));
  return path.string();
}

Image direct_source(const std::string& source) {
  std::string bytes = read_whole_file(source);
  try {
    return decode_fitted(bytes, kThumbnailBox);
  } catch (const DecodeError& e) {
    throw Error(std::string(kNoPreview) + " " + e.what());
  }
}

Image embedded_source(const std::string& source, const PreviewTagReader& read) {
  std::optional<Image> image = decode_embedded_preview(source, kThumbnailBox, read);
  if (!image) throw Error(std::string(kNoPreview) + " no embedded preview found in " + source);
  return std::move(*image);
}

void write_thumbnail(const std::string& source, const std::string& temporary,
                     int64_t orientation, const PreviewTagReader& read) {
  Image image = is_direct_image_extension(lowercase_extension(source))
                    ? direct_source(source)
                    : embedded_source(source, read);
  image = apply_orientation(std::move(image), orientation);
  write_whole_file(temporary, encode_jpeg(image, kJpegQuality));
}

}  // namespace

void make_thumbnail(const std::string& source, const std::string& destination, int64_t orientation,
                    const PreviewTagReader& read) {
  InteractiveReadGate::JobSlot slot = InteractiveReadGate::global().acquire_job_slot();
  const std::string temporary = temporary_path(destination);
  try {
    write_thumbnail(source, temporary, orientation, read);
    if (std::rename(temporary.c_str(), destination.c_str()) != 0) throw Error(std::strerror(errno));
  } catch (...) {
    std::remove(temporary.c_str());
    throw;
  }
}

void make_thumbnail(const std::string& source, const std::string& destination, int64_t orientation) {
  make_thumbnail(source, destination, orientation, read_preview_tag);
}

void delete_cached_thumbnail(const std::filesystem::path& thumbnails_dir, int64_t photo_id,
                             std::string_view photo_path) {
  std::error_code ignored;
  std::filesystem::remove(thumbnails_dir / thumbnail_file_name(photo_id, photo_path), ignored);
}

}  // namespace phorvex
