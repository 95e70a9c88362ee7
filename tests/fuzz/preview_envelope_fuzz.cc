// Fuzz target: the preview plug-in's decoding of the core's JSON envelope, and the orientation
// reader of its fallback picture, over arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "quicklook/exif_orientation.h"
#include "quicklook/preview_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)phorvex::preview::decode_inspect_result(bytes);
  std::optional<int> orientation = phorvex::preview::read_exif_orientation(bytes);
  if (orientation && (*orientation < 1 || *orientation > 8)) __builtin_trap();
  return 0;
}
