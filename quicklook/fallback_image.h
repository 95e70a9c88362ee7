// The preview's own picture of a file when the core gives none: the file decoded by our codecs
// (JPEG, PNG, TIFF, HEIC or a Photoshop document's merged image, recognised from the content, with
// the decoder's size limit), turned upright by its own EXIF orientation (a HEIC by its own rotation
// and mirroring when it has them) and reduced, never enlarged, to at most 1800 on its longest side.
// Camera raw files get none here.
// Thread-safe; blocks while it reads and decodes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/src/images/image.h"

namespace phorvex::preview {

inline constexpr uint32_t kPreviewLongestSide = 1800;

// None when the file can't be read or decoded.
std::optional<Image> fallback_preview(const std::string& path);

// The same from bytes already read.
std::optional<Image> fallback_preview_from_bytes(std::string_view bytes);

// `image` reduced to fit kPreviewLongestSide, or as it is when it fits already.
Image reduced_to_preview(Image image);

}  // namespace phorvex::preview
