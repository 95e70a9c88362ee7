/*
 * Picks at most one name for each of three address levels and joins those found, falling back to a
 * single ready-made text.
 */
#include "app/src/geocode/place_text.h"

#include <initializer_list>
#include <vector>

namespace phorvex {

namespace {

// The first member of `keys` whose value is a string, taken as it is.
std::optional<std::string> first_string(const nlohmann::json& object,
                                        std::initializer_list<const char*> keys) {
  // The order of the keys is the preference. A value of another type is passed over and the search
  // goes on.
  for (const char* key : keys) {
    auto it = object.find(key);
    if (it != object.end() && it->is_string()) return it->get<std::string>();
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> place_text(const nlohmann::json& answer) {
  if (!answer.is_object()) return std::nullopt;
  if (answer.contains("error")) return std::nullopt;
  auto address = answer.find("address");
  if (address != answer.end() && address->is_object()) {
    std::vector<std::string> parts;
    // One list per level: with both "city" and "town" present, only the city is used.
    for (auto keys : {std::initializer_list<const char*>{"city", "town", "village", "hamlet", "suburb", "county"},
                      std::initializer_list<const char*>{"state", "state_district"},
                      std::initializer_list<const char*>{"country"}}) {
      // A level without a string adds nothing, so a town and a country alone give "town, country"
      // with no gap.
      if (auto part = first_string(*address, keys)) parts.push_back(std::move(*part));
    }
    if (!parts.empty()) {
      std::string text = parts.front();
      for (size_t i = 1; i < parts.size(); ++i) text += ", " + parts[i];
      return text;
    }
  }
  // Also reached when an address is there but none of its listed members is a string.
  return first_string(answer, {"display_name"});
}

}  // namespace phorvex
