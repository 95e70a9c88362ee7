// The write mode: whether saving writes into the image files themselves ("direct") or into XMP
// sidecars next to them ("sidecar", the default), kept in the catalog setting `write_mode`.
// Thread-safety: the Db-taking function runs with the caller holding the catalog's `db` lock; the
// commands take that lock themselves.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "app/src/catalog/catalog_state.h"
#include "app/src/core/sqlite_db.h"

namespace phorvex {

enum class WriteMode { kSidecar, kDirect };

// Direct only when the setting holds exactly "direct"; a missing row, any other text or a failing
// read gives sidecar. Never throws.
WriteMode read_write_mode(Db& db);

// Command get_write_mode: "direct" or "sidecar".
nlohmann::ordered_json get_write_mode(CatalogState& state);

// Command set_write_mode: stores "direct" when `mode` is exactly "direct", else "sidecar".
nlohmann::ordered_json set_write_mode(CatalogState& state, const std::string& mode);

}  // namespace phorvex
