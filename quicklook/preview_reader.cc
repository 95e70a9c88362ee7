/*
 * Starts the core at most once per process and gets a file's picture, first from the core and
 * otherwise from the fallback.
 */
#include "quicklook/preview_reader.h"

#include <mutex>
#include <string_view>

#include "app/src/core/error.h"
#include "app/src/images/image_decoder.h"
#include "quicklook/core/exports.h"
#include "quicklook/core/plugin_location.h"
#include "quicklook/fallback_image.h"

namespace phorvex::preview {

bool Reader::ready() {
  static std::once_flag once;
  static bool value = false;
  // Callers arriving at the same time wait for the one attempt. Its outcome is kept, so a failure
  // isn't tried again.
  std::call_once(once, [] {
    std::error_code ec;
    std::optional<std::filesystem::path> script = quicklook::bundled_exiftool_script();
    if (!script || !std::filesystem::is_regular_file(*script, ec)) return;
    value = qvn_ql_init(script->c_str());
  });
  return value;
}

std::optional<Image> Reader::decode_preview(const std::string& path, std::optional<int64_t> orientation) {
  // The core's preview call needs an orientation; without one only the fallback is used.
  if (orientation && ready()) {
    size_t length = 0;
    if (uint8_t* bytes = qvn_ql_preview(path.c_str(), *orientation, &length)) {
      std::optional<Image> image;
      try {
        image = decode_image(std::string_view(reinterpret_cast<const char*>(bytes), length));
      } catch (const Error&) {
        // Undecodable: the fallback below.
      }
      // Reached after a decoding Error too, since that is caught above, so the core's buffer is
      // released before either way out.
      qvn_ql_free_bytes(bytes, length);
      if (image) return image;
    }
  }
  return fallback_preview(path);
}

}  // namespace phorvex::preview
