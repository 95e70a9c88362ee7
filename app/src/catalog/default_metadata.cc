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

// A stored value that cannot be read as text (a blob, invalid UTF-8, a failing query) reads as
// no value: the defaults are a convenience and never block the page's start.
nlohmann::ordered_json stored_text_or_null(Db& db, const char* key) {
  try {
    std::optional<std::string> value = get_setting(db, key);
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
  } catch (const Error&) {
    return nullptr;
  }
}

}  // namespace

nlohmann::ordered_json get_default_metadata(CatalogState& state) {
  return state.db.with([](Db& db) {
    auto copyright = stored_text_or_null(db, kDefaultCopyright);
    auto artist = stored_text_or_null(db, kDefaultArtist);
    return nlohmann::ordered_json{{"copyright", std::move(copyright)}, {"artist", std::move(artist)}};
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
