// Recognising an image's format from its first bytes (never from a file name).
// Pure functions; thread-safe.
#pragma once

#include <string_view>

namespace phorvex {

enum class ImageFormat { kUnknown, kJpeg, kPng, kTiff };

ImageFormat sniff_image_format(std::string_view bytes);

}  // namespace phorvex
