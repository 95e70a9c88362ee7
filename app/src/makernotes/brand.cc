/*
 * Maps the maker text of a photo to a brand name by searching its lower-cased form for known
 * markers, so "NIKON CORPORATION" gives "Nikon". A missing or unknown maker gives none.
 */
#include "app/src/makernotes/brand.h"

#include "app/src/core/unicode_text.h"
#include "app/src/core/utf8.h"

namespace phorvex {

std::optional<std::string> brand_for(const std::optional<std::string>& make) {
  if (!make) return std::nullopt;
  struct Marker {
    const char* text;
    const char* brand;
  };
  // Markers must be written in lower case, and their order decides when a text contains two of
  // them.
  static const Marker kMarkers[] = {
      {"canon", "Canon"},         {"nikon", "Nikon"},           {"fuji", "Fujifilm"},
      {"sony", "Sony"},           {"olympus", "Olympus"},       {"om digital", "Olympus"},
      {"panasonic", "Panasonic"}, {"ricoh", "Ricoh/Pentax"},    {"pentax", "Ricoh/Pentax"},
      {"leica", "Leica"},         {"sigma", "Sigma"},
  };
  // Broken UTF-8 is repaired first, so the lower-casing works on valid text.
  std::string lower = unicode_lower(is_valid_utf8(*make) ? *make : lossy_utf8(*make));
  for (const Marker& m : kMarkers) {
    if (lower.find(m.text) != std::string::npos) return std::string(m.brand);
  }
  return std::nullopt;
}

}  // namespace phorvex
