#include "app/src/catalog/settings.h"

namespace phorvex {

void set_setting(Db& db, std::string_view key, std::string_view value) {
  db.prepare("INSERT INTO app_settings (key, value) VALUES (?1, ?2)\n"
             "         ON CONFLICT(key) DO UPDATE SET value = excluded.value")
      .bind(1, key)
      .bind(2, value)
      .run();
}

std::optional<std::string> get_setting(Db& db, std::string_view key) {
  auto query = db.prepare("SELECT value FROM app_settings WHERE key = ?1");
  query.bind(1, key);
  if (!query.step()) return std::nullopt;
  // Values are text. A number or a blob put there by another program (possible in a table that
  // was made without the text column type) is no setting of ours: it reads as not stored.
  if (query.column_type(0) != SQLITE_TEXT) return std::nullopt;
  return query.get_text(0);
}

void delete_setting(Db& db, std::string_view key) {
  db.prepare("DELETE FROM app_settings WHERE key = ?1").bind(1, key).run();
}

}  // namespace phorvex
