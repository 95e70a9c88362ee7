// Reader: how the preview gets at a file through the plug-in's core. `ready` loads the system
// Perl library with the plug-in's own ExifTool copy, once per process; `decode_preview` takes the
// core's upright JPEG when the file could be inspected, else the fallback picture of our codecs.
// Thread-safety: both may be called from any thread; `ready` runs its work once.
#pragma once

#include <optional>
#include <string>

#include "app/src/images/image.h"

namespace phorvex::preview {

struct Reader {
  static bool ready();
  static std::optional<Image> decode_preview(const std::string& path, std::optional<int64_t> orientation);
};

}  // namespace phorvex::preview
