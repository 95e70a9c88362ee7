// Focus points: the autofocus area of a maker-note record reduced to one box in percent of the
// displayed (oriented) image, measured from its top-left corner. Nikon, Canon, Fujifilm, Olympus
// and Ricoh/Pentax each describe the area their own way; every other brand, and any missing or
// malformed value, gives no box. Pure functions; thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/src/exiftool/exif_json.h"

namespace phorvex {

struct FocusPoint {
  double x = 0, y = 0, w = 0, h = 0;  // percent; (x, y) is the top-left corner
  bool operator==(const FocusPoint&) const = default;
};

// A box in fractions of the image (x, y, w, h).
struct Box {
  double x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Box&) const = default;
};

// `record` is the flat, print-converted maker-note record; `path` decides the Fujifilm DNG case.
std::optional<FocusPoint> extract_focus(const std::optional<std::string>& brand, const ExifValue& record,
                                        const std::optional<std::string>& model, int64_t orientation,
                                        const std::string& path);

// Maps a box of the stored image into the image shown with EXIF `orientation` (2-8; anything
// else leaves it unchanged).
Box orient_box(int64_t orientation, const Box& box);

// "6000x4000", "720 x 480": the halves around the first lower-case "x".
std::optional<std::pair<double, double>> parse_wxh(std::string_view text);

// The numbers of a white-space separated list; pieces that aren't numbers are dropped. The value
// is read as the text it was written as, so a single number counts as a one-element list.
std::optional<std::vector<double>> parse_number_list(const ExifValue& value);

// "336,224 (something)": the two numbers around the first "," before any "(".
std::optional<std::pair<double, double>> parse_pentax_af_area(std::string_view text);

// "(118,32)-(137,49)": the first four runs of ASCII digits.
std::optional<std::array<double, 4>> parse_olympus_af_areas(std::string_view text);

}  // namespace phorvex
