// Loading the picture that a thumbnail or a preview is made from: a JPEG, PNG, TIFF or HEIC file
// decoded directly, or else the first image embedded in the file (by ExifTool) that decodes, or
// else, for a Photoshop document without one, its merged image.
// Thread-safe; blocking (file reads, ExifTool runs).
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "app/src/images/image.h"

namespace phorvex {

// Embedded images, in the order they are tried.
inline constexpr std::array<const char*, 6> kEmbeddedPreviewTags = {
    "-PreviewImage", "-JpgFromRaw", "-ThumbnailImage", "-ThumbnailTIFF", "-PreviewTIFF",
    "-PhotoshopThumbnail"};

// Reads a whole regular file (links followed) without ever blocking on a FIFO or a device;
// throws Error with the system's error text, or the regular-file message of regular_file.h.
std::string read_whole_file(const std::string& path);

// One run of "exiftool -b TAG PATH": the bytes printed when ExifTool ended with success and printed
// something, else none. Throws Error("failed to run exiftool: ...") when ExifTool can't start.
using PreviewTagReader =
    std::function<std::optional<std::string>(const std::string& tag, const std::string& path)>;
std::optional<std::string> read_preview_tag(const std::string& tag, const std::string& path);

// The first embedded image, in tag order, that decodes, fitted to `box`; when no tag gives one,
// the merged image of a Photoshop document; none otherwise. An image that doesn't decode is passed
// over. Errors of `read` pass through; a path that is
// there but is not a regular file is refused before anything reads it.
std::optional<Image> decode_embedded_preview(const std::string& path, Size box,
                                             const PreviewTagReader& read = read_preview_tag);

}  // namespace phorvex
