// Recognising an image's format from its first bytes (never from a file name).
// Pure functions; thread-safe.
#pragma once

#include <string_view>

namespace phorvex {

// kHeif: an ISO base media file whose brand is one of the HEIF (HEIC) still-image brands.
// kPsd: a Photoshop document (or its large-document form).
enum class ImageFormat { kUnknown, kJpeg, kPng, kTiff, kHeif, kPsd };

ImageFormat sniff_image_format(std::string_view bytes);

}  // namespace phorvex
