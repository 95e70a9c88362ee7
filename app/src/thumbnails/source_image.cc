#include "app/src/thumbnails/source_image.h"

#include "app/platform/regular_file.h"
#include "app/src/core/error.h"
#include "app/src/images/image_decoder.h"

namespace phorvex {

std::string read_whole_file(const std::string& path) {
  return read_regular_file(path, Links::kFollow);
}

std::optional<Image> decode_embedded_preview(const std::string& path, Size box,
                                             const PreviewTagReader& read) {
  // ExifTool would wait on a FIFO for good.
  refuse_special_file(path);
  for (const char* tag : kEmbeddedPreviewTags) {
    std::optional<std::string> bytes = read(tag, path);
    if (!bytes) continue;
    try {
      return decode_fitted(*bytes, box);
    } catch (const DecodeError&) {
      // Not an image we can read (or too large): try the next tag.
    }
  }
  return std::nullopt;
}

}  // namespace phorvex
