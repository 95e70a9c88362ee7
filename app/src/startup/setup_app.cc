#include "app/src/startup/setup_app.h"

#include <filesystem>
#include <iostream>
#include <set>
#include <system_error>

#include "app/platform/user_messages.h"
#include "app/platform/paths.h"
#include "app/src/catalog/catalog_schema.h"
#include "app/src/core/program_files.h"
#include "app/src/catalog/rename_journal.h"
#include "app/src/editing/save_intent.h"
#include "app/src/editing/short_name_write.h"
#include "app/src/core/error.h"
#include "app/src/core/utf8.h"
#include "app/src/editing/export_photos.h"
#include "app/src/exiftool/exiftool_command.h"
#include "app/src/inspector/open_in_inspector.h"
#include "app/src/menu/menu_bar.h"
#include "app/src/startup/run_event.h"
#include "app/src/trash/settle_trash_moves.h"

namespace fs = std::filesystem;

namespace phorvex {

namespace {

void create_folder(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) throw Error("couldn't make the folder " + dir.string() + ": " + system_error_message(ec.value(), dir.string()));
  if (!fs::is_directory(dir, ec)) throw Error("not a folder: " + dir.string());
}

bool is_stale_cache_name(const std::string& name) {
  const std::string jpg = ".jpg";
  if (name.size() > jpg.size() && name.compare(name.size() - jpg.size(), jpg.size(), jpg) == 0) {
    bool digits = true;
    for (size_t i = 0; i + jpg.size() < name.size(); ++i) {
      if (name[i] < '0' || name[i] > '9') {
        digits = false;
        break;
      }
    }
    if (digits) return true;
  }
  return name.find(".jpg.tmp-") != std::string::npos;
}

// The catalog, ready for use. A catalog SQLite can't open or read (damaged, not a database, a
// folder in its place) is named with its path, so the user knows which file is at fault.
Db open_catalog_at_start(const fs::path& path) {
  try {
    Db db = open_catalog(path.string());
    run_schema(db);
    run_column_migrations(db);
    run_keyword_set_migration(db);
    return db;
  } catch (const SqliteError& e) {
    throw Error("Phorvex couldn't open the catalog of your library at " + path.string() + ": " + e.what());
  }
}

}  // namespace

void clean_thumbnail_folder(const fs::path& dir) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::string name = it->path().filename().string();
    if (!is_valid_utf8(name)) continue;
    // Only files are deleted; a folder with a matching name stays like any entry that cannot
    // be deleted.
    std::error_code type_ec;
    if (is_stale_cache_name(name) && !it->is_directory(type_ec)) {
      std::error_code remove_ec;
      fs::remove(it->path(), remove_ec);
    }
  }
}

void inspect_files_service(AppState& state, const std::vector<std::string>& uris) {
  auto handle = APP_HANDLE.get();
  if (!handle || !*handle) return;
  std::vector<std::string> paths;
  for (const std::string& uri : uris) {
    if (auto path = file_url_to_path(uri)) paths.push_back(std::move(*path));
  }
  open_in_inspector(**handle, state.inspector(), paths);
}

void setup_app(Shell& shell, AppState& state) {
  // 1. App data folder.
  fs::path data_dir = paths::app_data_dir();
  create_folder(data_dir);

  // 2-3. Catalog, schema and migrations.
  Db db = open_catalog_at_start(catalog_file());
  // A rename cut short by the end of the last run is finished or rolled back by what is on disk.
  settle_unfinished_renames(db);
  // So is a move to or from the Trash.
  settle_unfinished_trash_moves(db, thumbnail_folder());
  // Copies an export cut short was working on.
  remove_export_leftovers(db);

  // 4. Thumbnail folder and its clean-up.
  fs::path thumbnails = thumbnail_folder();
  create_folder(thumbnails);
  clean_thumbnail_folder(thumbnails);

  // 5. Catalog state: commands can use the catalog from here on.
  state.register_catalog(std::make_unique<CatalogState>(thumbnails, std::move(db)));

  // 6. Application handle.
  APP_HANDLE.set(&shell);

  // 7. Services provider, on the main thread only.
  if (shell.on_main_thread()) {
    shell.register_service_provider();
    shell.install_service_provider(
        [&state](std::vector<std::string> uris) { inspect_files_service(state, uris); });
  }

  // 8. Bundled ExifTool script.
  try {
    BUNDLED_EXIFTOOL_PATH.set((paths::resource_dir() / "exiftool" / "exiftool").string());
  } catch (const std::exception& e) {
    std::cerr << "warning: could not resolve bundled exiftool resource: " << e.what() << std::endl;
  }
  // Saves the last run began writing and could not record (it was killed, or its catalog
  // failed): a photo whose files hold what was written counts as saved.
  try {
    state.require_catalog().db.with([](Db& db) {
      // A write cut short may have left its hidden file beside the photo; no save runs yet.
      std::set<std::string> folders;
      Statement where = db.prepare(
          "SELECT p.path FROM photo_save_intents i JOIN photos p ON p.id = i.photo_id");
      while (where.step()) {
        if (where.column_type(0) == SQLITE_TEXT) {
          folders.insert(std::filesystem::path(where.get_text(0)).parent_path().string());
        }
      }
      for (const std::string& folder : folders) remove_hidden_write_leftovers(folder);
      settle_interrupted_saves(db);
    });
  } catch (const Error& e) {
    std::cerr << "could not settle the interrupted saves: " << e.what() << std::endl;
  }

  // 9-10. Menu bar and its handler.
  shell.set_menu_bar(build_menu_bar());
  shell.set_menu_handler([&shell](const std::string& id) { handle_menu_event(shell, id); });
}

}  // namespace phorvex
