#include "app/src/thumbnails/thumbnail_maker.h"

#include <cstring>

#include "app/platform/user_messages.h"
#include "app/platform/regular_file.h"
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

std::string thumbnail_bytes(const std::string& source, int64_t orientation,
                            const PreviewTagReader& read) {
  Image image = is_direct_image_extension(lowercase_extension(source))
                    ? direct_source(source)
                    : embedded_source(source, read);
  image = apply_orientation(std::move(image), orientation);
  return encode_jpeg(image, kJpegQuality);
}

}  // namespace

void make_thumbnail(const std::string& source, const std::string& destination, int64_t orientation,
                    const PreviewTagReader& read) {
  InteractiveReadGate::JobSlot slot = InteractiveReadGate::global().acquire_job_slot();
  const std::string bytes = thumbnail_bytes(source, orientation, read);
  // A cache entry made again when lost, so it doesn't wait for the disk. Its temporary name
  // ("<destination>.tmp-XXXXXX") is one the start-up sweep of stale entries knows.
  // The mode is worked out once: the application never changes its file-creation mask, and
  // reading it costs a file read per thumbnail.
  static const mode_t mode = static_cast<mode_t>(0644 & ~file_creation_mask());
  const Replacement how{.mode = mode, .sync = false};
  if (int error = replace_file_atomically(destination, bytes, how)) {
    throw Error("couldn't keep the thumbnail: " + system_error_message(error, destination));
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
