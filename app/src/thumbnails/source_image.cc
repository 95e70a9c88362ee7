#include "app/src/thumbnails/source_image.h"

#include <fstream>

#include "app/platform/regular_file.h"
#include "app/src/core/error.h"
#include "app/src/images/image_decoder.h"
#include "app/src/images/image_format.h"

namespace phorvex {

namespace {

// The merged image of a Photoshop document (its content says so, whatever its name).
std::optional<Image> decode_merged_image(const std::string& path, Size box) {
  char head[6] = {};
  {
    std::ifstream file(path, std::ios::binary);
    if (!file.read(head, sizeof head)) return std::nullopt;
  }
  if (sniff_image_format(std::string_view(head, sizeof head)) != ImageFormat::kPsd) return std::nullopt;
  try {
    return decode_fitted(read_whole_file(path), box);
  } catch (const Error&) {
    return std::nullopt;
  }
}

}  // namespace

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
  return decode_merged_image(path, box);
}

}  // namespace phorvex
