// The fit rule of thumbnails and previews: the size an image takes inside a box, keeping its
// aspect ratio, enlarging smaller images. Pure function; thread-safe.
#pragma once

#include "app/src/images/image.h"

namespace phorvex {

// ratio = min(box.width / w, box.height / h); each side w * ratio rounded half away from zero,
// at least 1, and never beyond 4294967295 (the other side then follows the clamped one).
Size fit_within(Size image, Size box);

}  // namespace phorvex
