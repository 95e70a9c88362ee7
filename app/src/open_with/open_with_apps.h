// The remembered "Open With" applications: the catalog table open_with_apps, newest first, at most
// OPEN_WITH_APPS_LIMIT rows after each remember. On Linux an application is named by the absolute
// path of its .desktop file (the key of its row); its display name is the desktop entry's Name
// ("Image Viewer"), taken when the row is first stored.
// Thread-safety: the commands lock the catalog connection for their whole run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/src/catalog/catalog_state.h"

namespace phorvex {

inline constexpr int64_t OPEN_WITH_APPS_LIMIT = 8;

struct OpenWithApp {
  std::string path;
  std::string name;
  bool operator==(const OpenWithApp&) const = default;
};

// The display name of an application path: the Name of the desktop entry it names, in the user's
// language; for a path that names no readable entry with a Name, the stem of its last ordinary
// component, or the path itself when it ends in ".." or has no ordinary component ("", "/", ".").
std::string open_with_app_name(const std::string& app_path);

// Nanoseconds since the Unix epoch of now; 0 for a clock set before the epoch.
int64_t open_with_timestamp_now();

std::vector<OpenWithApp> list_open_with_apps(Db& db);
// Upserts (keeping the first name) with `last_used_at`, then prunes to the limit.
void remember_open_with_app_at(Db& db, const std::string& app_path, int64_t last_used_at);
// The same with the display name already read (the command reads it before locking the catalog).
void remember_open_with_app_named(Db& db, const std::string& app_path, const std::string& name,
                                  int64_t last_used_at);

// [{"path", "name"}, ...] in list order.
nlohmann::ordered_json answer_open_with_apps(const std::vector<OpenWithApp>& apps);

// Commands.
nlohmann::ordered_json get_open_with_apps(CatalogState& state);
nlohmann::ordered_json remember_open_with_app(CatalogState& state, const std::string& app_path);
nlohmann::ordered_json remove_open_with_app(CatalogState& state, const std::string& app_path);

}  // namespace phorvex
