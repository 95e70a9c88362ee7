// libFuzzer target: arbitrary bytes as ExifTool's standard output, through the JSON reader, the
// tag map and the ExifData rules, and the maker-note focus rules for every brand. Any crash,
// sanitizer report or escaping non-Error exception is a finding. Built by scripts/fuzz-exif.sh
// for fuzzing, and by every build (cmake/fuzz.cmake) to run its saved inputs.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/src/core/error.h"
#include "app/src/core/utf8.h"
#include "app/src/exiftool/exif_data.h"
#include "app/src/exiftool/exif_json.h"
#include "app/src/exiftool/tag_map.h"
#include "app/src/makernotes/focus_point.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace phorvex;
  std::string text = lossy_utf8(std::string_view(reinterpret_cast<const char*>(data), size));
  ExifValue parsed;
  try {
    parsed = parse_exif_json(text);
  } catch (const Error&) {
    return 0;
  }
  if (!parsed.is_array()) {
    build_exif_data(parsed);
    return 0;
  }
  static const char* kBrands[] = {"Nikon", "Canon", "Fujifilm", "Olympus", "Ricoh/Pentax", "Sony"};
  for (const ExifValue& record : parsed.items()) {
    ExifData d = build_exif_data(record);
    if (d.width && (*d.width <= 0 || !d.height || *d.height <= 0)) __builtin_trap();
    // The raw JSON must read back to the same canonical text.
    if (canonical_json(parse_exif_json(d.raw_exif_json)) != d.raw_exif_json) __builtin_trap();
    for (const char* brand : kBrands) {
      for (int64_t orientation : {1, 6, 8}) {
        auto focus = extract_focus(std::string(brand), record, d.model, orientation, "photo.RAF");
        if (focus && !(focus->x >= 0 && focus->x <= 100 && focus->y >= 0 && focus->y <= 100)) __builtin_trap();
      }
    }
  }
  return 0;
}
