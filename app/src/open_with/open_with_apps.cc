/*
 * Keeps the remembered applications in one table and turns them into the JSON list that each
 * command answers. Remembering works out the display name, upserts the row by its path, prunes the
 * oldest rows and lists again; removing deletes by path and lists again. The change and the
 * listing after it run inside one state.db.with call, so the answer shows the table as that
 * command left it. The integer last_used_at both orders the list and decides which rows are
 * pruned.
 */
#include "app/src/open_with/open_with_apps.h"

#include <chrono>
#include <string_view>

#include "app/platform/desktop_entry.h"

namespace phorvex {
namespace {

// Columns are read by position, so 0 and 1 must stay in step with the SELECT in
// list_open_with_apps.
OpenWithApp read_open_with_app_row(Statement& stmt) {
  return OpenWithApp{stmt.get_text(0), stmt.get_text(1)};
}

}  // namespace

std::string open_with_app_name(const std::string& app_path) {
  if (std::optional<std::string> name = desktop_entry_name(app_path)) return *name;
  // Walk the components; "." and empty ones (repeated or trailing slashes) are not ordinary.
  std::string_view rest = app_path;
  std::string_view last;
  bool ends_in_parent = false;
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    // The last component needs its own case: npos + 1 wraps to 0, so the same text would be taken
    // again and the loop would not end.
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    // Each later ordinary component overwrites this, so only a final ".." counts: "a/../b" gives
    // "b", while "a/.." comes back whole.
    ends_in_parent = part == "..";
    last = part;
  }
  if (last.empty() || ends_in_parent) return app_path;
  size_t dot = last.rfind('.');
  // A dot in front is part of the name, so ".hidden" stays whole; otherwise only the last suffix
  // goes, and "Photo.Editor.desktop" becomes "Photo.Editor".
  if (dot == std::string_view::npos || dot == 0) return std::string(last);
  return std::string(last.substr(0, dot));
}

int64_t open_with_timestamp_now() {
  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  int64_t nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
  return nanos < 0 ? 0 : nanos;
}

std::vector<OpenWithApp> list_open_with_apps(Db& db) {
  Statement stmt = db.prepare("SELECT path, name FROM open_with_apps ORDER BY last_used_at DESC");
  std::vector<OpenWithApp> apps;
  while (stmt.step()) apps.push_back(read_open_with_app_row(stmt));
  return apps;
}

void remember_open_with_app_at(Db& db, const std::string& app_path, int64_t last_used_at) {
  remember_open_with_app_named(db, app_path, open_with_app_name(app_path), last_used_at);
}

void remember_open_with_app_named(Db& db, const std::string& app_path, const std::string& name,
                                  int64_t last_used_at) {
  Statement upsert = db.prepare(
      "INSERT INTO open_with_apps (path, name, last_used_at) VALUES (?1, ?2, ?3) "
      "ON CONFLICT(path) DO UPDATE SET last_used_at = excluded.last_used_at");
  upsert.bind(1, app_path).bind(2, name).bind(3, last_used_at);
  upsert.run();
  // Pruning follows the upsert so that the new row is counted. With nine rows stamped 10 to 90,
  // the eight from 90 down to 20 stay and 10 goes. A row stored with a stamp older than eight
  // others is deleted again at once.
  Statement prune = db.prepare(
      "DELETE FROM open_with_apps WHERE path NOT IN "
      "(SELECT path FROM open_with_apps ORDER BY last_used_at DESC LIMIT ?1)");
  prune.bind(1, OPEN_WITH_APPS_LIMIT);
  prune.run();
}

nlohmann::ordered_json answer_open_with_apps(const std::vector<OpenWithApp>& apps) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const OpenWithApp& app : apps) {
    nlohmann::ordered_json entry;
    entry["path"] = app.path;
    entry["name"] = app.name;
    list.push_back(std::move(entry));
  }
  return list;
}

nlohmann::ordered_json get_open_with_apps(CatalogState& state) {
  return state.db.with([](Db& db) { return answer_open_with_apps(list_open_with_apps(db)); });
}

nlohmann::ordered_json remember_open_with_app(CatalogState& state, const std::string& app_path) {
  // The desktop entry is read before the catalog is locked: a slow disk or an odd file there
  // must not hold every other command.
  const std::string name = open_with_app_name(app_path);
  return state.db.with([&](Db& db) {
    // The time is taken once the catalog is held, so a wait for the lock does not leave the row
    // with an early stamp.
    remember_open_with_app_named(db, app_path, name, open_with_timestamp_now());
    return answer_open_with_apps(list_open_with_apps(db));
  });
}

nlohmann::ordered_json remove_open_with_app(CatalogState& state, const std::string& app_path) {
  return state.db.with([&](Db& db) {
    // A path without a row deletes nothing, and the unchanged list is still answered.
    Statement remove = db.prepare("DELETE FROM open_with_apps WHERE path = ?1");
    remove.bind(1, app_path);
    remove.run();
    return answer_open_with_apps(list_open_with_apps(db));
  });
}

}  // namespace phorvex
