/*
 * Decodes a picture, turns it upright with the orientation read from the same bytes, then averages
 * it down to preview size. The path form only reads the file and passes its bytes on; both forms
 * turn an Error into none.
 */
#include "quicklook/fallback_image.h"

#include <algorithm>
#include <cmath>

#include "app/platform/regular_file.h"
#include "app/src/core/error.h"
#include "app/src/images/block_averager.h"
#include "app/src/images/image_decoder.h"
#include "app/src/images/orientation.h"
#include "quicklook/exif_orientation.h"

namespace phorvex::preview {

Image reduced_to_preview(Image image) {
  uint32_t longest = std::max(image.width, image.height);
  if (longest <= kPreviewLongestSide) return image;
  double scale = double(kPreviewLongestSide) / longest;
  // 6000 by 4000 has scale 0.3 and becomes 1800 by 1200. The minimum of 1 keeps a thin picture's
  // short side: 10000 by 2 would otherwise round 0.36 to 0.
  Size target{std::max<uint32_t>(1, static_cast<uint32_t>(std::lround(image.width * scale))),
              std::max<uint32_t>(1, static_cast<uint32_t>(std::lround(image.height * scale)))};
  return block_average(image, target);
}

std::optional<Image> fallback_preview_from_bytes(std::string_view bytes) {
  try {
    Image image = decode_image(bytes);
    image = apply_orientation(std::move(image), read_exif_orientation(bytes).value_or(1));
    return reduced_to_preview(std::move(image));
  } catch (const Error&) {
    return std::nullopt;
  }
}

std::optional<Image> fallback_preview(const std::string& path) {
  try {
    return fallback_preview_from_bytes(read_regular_file(path, Links::kFollow));
  } catch (const Error&) {
    return std::nullopt;
  }
}

}  // namespace phorvex::preview
