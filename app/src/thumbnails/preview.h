// Previews: an 1800-pixel baseline JPEG (quality 75) of a photo, upright by the given orientation,
// made anew in memory for every request and never cached.
// Thread-safety: any thread; make_preview blocks.
#pragma once

#include <cstdint>
#include <string>

#include "app/src/images/image.h"
#include "app/src/thumbnails/source_image.h"

namespace phorvex {

inline constexpr Size kPreviewBox{1800, 1800};

// The preview's JPEG bytes. Throws Error: the system's text when a JPEG, PNG, TIFF or HEIC can't
// be read, the decoder's text when it doesn't decode, "failed to run exiftool: ..." when ExifTool
// can't start, "no decodable embedded preview found in <path>" when no embedded image decodes.
// Callers run it on the blocking pool inside an interactive read.
std::string make_preview(const std::string& path, int64_t orientation);
std::string make_preview(const std::string& path, int64_t orientation, const PreviewTagReader& read);

// Writes bytes as a JSON array of numbers 0..255.
std::string json_byte_array(std::string_view bytes);

}  // namespace phorvex
