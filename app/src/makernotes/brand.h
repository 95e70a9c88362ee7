// brand_for: the camera-maker rule shared by the metadata normaliser and the maker-note reader:
// a maker text to one of nine brand names. Pure function; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace phorvex {

// "Canon", "Nikon", "Fujifilm", "Sony", "Olympus", "Panasonic", "Ricoh/Pentax", "Leica",
// "Sigma", or none; the first name whose marker the lower-cased text contains decides.
std::optional<std::string> brand_for(const std::optional<std::string>& make);

}  // namespace phorvex
