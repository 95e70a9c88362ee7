// The place text of a reverse-geocoding answer: "locality, region, country" from its address
// (each part the first string member of its list), else its display name. An answer with an
// "error" member, or with nothing usable, gives none.
// Pure function; thread-safe.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace phorvex {

std::optional<std::string> place_text(const nlohmann::json& answer);

}  // namespace phorvex
