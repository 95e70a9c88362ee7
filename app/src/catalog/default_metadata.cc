#include "app/src/catalog/default_metadata.h"

#include "app/src/catalog/settings.h"
#include "app/src/core/unicode_text.h"

namespace phorvex {

namespace {

constexpr const char* kDefaultCopyright = "default_copyright";
constexpr const char* kDefaultArtist = "default_artist";

void store_or_remove(Db& db, const char* key, const std::optional<std::string>& value) {
  std::string_view trimmed = value ? trim_white_space(*value) : std::string_view();
  if (trimmed.empty()) {
    delete_setting(db, key);
  } else {
    set_setting(db, key, trimmed);
  }
}

nlohmann::ordered_json text_or_null(const std::optional<std::string>& value) {
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

}  // namespace

nlohmann::ordered_json get_default_metadata(CatalogState& state) {
  return state.db.with([](Db& db) {
    auto copyright = get_setting(db, kDefaultCopyright);
    auto artist = get_setting(db, kDefaultArtist);
    return nlohmann::ordered_json{{"copyright", text_or_null(copyright)},
                                  {"artist", text_or_null(artist)}};
  });
}

nlohmann::ordered_json set_default_metadata(CatalogState& state,
                                            const std::optional<std::string>& copyright,
                                            const std::optional<std::string>& artist) {
  state.db.with([&](Db& db) {
    store_or_remove(db, kDefaultCopyright, copyright);
    store_or_remove(db, kDefaultArtist, artist);
  });
  return nullptr;
}

}  // namespace phorvex
