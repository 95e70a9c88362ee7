#include "app/src/catalog/library_settings.h"

#include "app/src/catalog/settings.h"
#include "app/src/core/json_writer.h"

namespace phorvex {

namespace {

constexpr const char* kSortKey = "library_sort_key";
constexpr const char* kSortDirection = "library_sort_direction";
constexpr const char* kInsightsDismissed = "insights_dismissed";

// A stored value, or none when it is missing or cannot be read (a busy catalog, a value that is
// not UTF-8 text): these settings only restore the page's last choice, and the page keeps its
// defaults when there is none, writing only when the user changes them.
std::optional<std::string> readable_setting(Db& db, const char* key) {
  try {
    return get_setting(db, key);
  } catch (const SqliteError&) {
    return std::nullopt;
  }
}

}  // namespace

nlohmann::ordered_json get_library_sort(CatalogState& state) {
  return state.db.with([](Db& db) -> nlohmann::ordered_json {
    auto key = readable_setting(db, kSortKey);
    if (!key) return nullptr;
    auto direction = readable_setting(db, kSortDirection);
    if (!direction) return nullptr;
    return nlohmann::ordered_json{{"key", *key}, {"direction", *direction}};
  });
}

nlohmann::ordered_json set_library_sort(CatalogState& state, const std::string& key,
                                        const std::string& direction) {
  state.db.with([&](Db& db) {
    set_setting(db, kSortKey, key);
    set_setting(db, kSortDirection, direction);
  });
  return nullptr;
}

std::optional<std::vector<std::string>> parse_string_array(std::string_view text) {
  // The JSON reader would skip a byte-order mark; it is not JSON white space.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") return std::nullopt;
  auto value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!value.is_array()) return std::nullopt;
  std::vector<std::string> items;
  items.reserve(value.size());
  for (const auto& element : value) {
    if (!element.is_string()) return std::nullopt;
    items.push_back(element.get<std::string>());
  }
  return items;
}

nlohmann::ordered_json get_dismissed_insights(CatalogState& state) {
  auto stored = state.db.with([](Db& db) { return readable_setting(db, kInsightsDismissed); });
  nlohmann::ordered_json answer = nlohmann::ordered_json::array();
  if (!stored) return answer;
  if (auto types = parse_string_array(*stored)) {
    for (auto& type : *types) answer.push_back(std::move(type));
  }
  return answer;
}

nlohmann::ordered_json set_dismissed_insights(CatalogState& state,
                                              const std::vector<std::string>& types) {
  std::string text;
  JsonWriter w(text);
  w.begin_array();
  for (const auto& type : types) w.value(type);
  w.end_array();
  state.db.with([&](Db& db) { set_setting(db, kInsightsDismissed, text); });
  return nullptr;
}

}  // namespace phorvex
