// Turning an image upright by its EXIF orientation value. Pure function; thread-safe.
#pragma once

#include <cstdint>

#include "app/src/images/image.h"

namespace phorvex {

// 2 mirrors left-right, 3 rotates 180°, 4 mirrors top-bottom, 5 transposes, 6 rotates 90°
// clockwise, 7 transverses, 8 rotates 90° counter-clockwise; 1 and every other value leave the
// image as it is. An image the decoder already turned by the file's own transform
// (Image::turned_by_file) is left as it is too, so it is never turned twice.
Image apply_orientation(Image image, int64_t orientation);

}  // namespace phorvex
