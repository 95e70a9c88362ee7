/*
 * Stores the write mode as text and reads anything doubtful as sidecar, so image files are written
 * only on an exact "direct".
 */
#include "app/src/catalog/write_mode.h"

namespace phorvex {

WriteMode read_write_mode(Db& db) {
  try {
    auto stmt = db.prepare("SELECT value FROM app_settings WHERE key = 'write_mode'");
    // The type check comes first, so a number or blob is never compared as text.
    if (stmt.step() && stmt.column_type(0) == SQLITE_TEXT && stmt.get_text(0) == "direct") {
      return WriteMode::kDirect;
    }
  } catch (const Error&) {
  }
  return WriteMode::kSidecar;
}

nlohmann::ordered_json get_write_mode(CatalogState& state) {
  return state.db.with([](Db& db) {
    return nlohmann::ordered_json(read_write_mode(db) == WriteMode::kDirect ? "direct" : "sidecar");
  });
}

nlohmann::ordered_json set_write_mode(CatalogState& state, const std::string& mode) {
  return state.db.with([&](Db& db) {
    // Unknown modes are normalised before storing: "Direct" is saved as "sidecar". Unlike the
    // read, a failing write throws.
    db.prepare(
          "INSERT INTO app_settings (key, value) VALUES ('write_mode', ?1)\n"
          "         ON CONFLICT(key) DO UPDATE SET value = excluded.value")
        .bind(1, mode == "direct" ? "direct" : "sidecar")
        .run();
    return nlohmann::ordered_json(nullptr);
  });
}

}  // namespace phorvex
