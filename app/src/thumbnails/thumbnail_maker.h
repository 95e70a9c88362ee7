// Making and removing cached thumbnails: 480-pixel baseline JPEGs (quality 75), upright by the
// catalog orientation, written to a temporary name and renamed into place so a reader sees the
// old file, no file or the complete new one.
// Thread-safety: any thread; make_thumbnail blocks (it waits for a slot of the process-wide
// InteractiveReadGate, then decodes or runs ExifTool with no lock held).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/src/images/image.h"
#include "app/src/thumbnails/source_image.h"

namespace phorvex {

inline constexpr Size kThumbnailBox{480, 480};
inline constexpr int kJpegQuality = 75;

// Makes the thumbnail of the image at `source` and puts it at `destination` (a ".jpg" path in
// the thumbnail folder). Throws Error: the system's text when the source can't be read (JPEG, PNG,
// TIFF) or the file can't be written; "no preview: <decoder text>" when it doesn't decode;
// "no preview: no embedded preview found in <source>" when no embedded image decodes;
// "failed to run exiftool: ..." when ExifTool can't start.
void make_thumbnail(const std::string& source, const std::string& destination, int64_t orientation);

// The same with its own embedded-image reader (tests).
void make_thumbnail(const std::string& source, const std::string& destination, int64_t orientation,
                    const PreviewTagReader& read);

// Removes the cached thumbnail of a photo; every failure (no such file included) is ignored.
void delete_cached_thumbnail(const std::filesystem::path& thumbnails_dir, int64_t photo_id,
                             std::string_view photo_path);

}  // namespace phorvex
