/*
 * Describes the application's menus as plain data and turns clicks on its own items into events or
 * a help page. Each own item carries an id, which is the link between the two halves:
 * build_menu_bar assigns it and handle_menu_event looks it up. Standard items carry a role instead
 * and have no branch in the handler.
 */
#include "app/src/menu/menu_bar.h"

#include <utility>

namespace phorvex {

namespace {

// The id must also be known to handle_menu_event; an item with an unknown id would show up but do
// nothing when chosen.
MenuItem own(const char* id, const char* label, const char* accelerator = "") {
  MenuItem item;
  item.kind = MenuItem::Kind::kOwn;
  item.id = id;
  item.label = label;
  item.accelerator = accelerator;
  return item;
}

// Sets only the role: label and shortcut are not given here.
MenuItem standard(const char* role) {
  MenuItem item;
  item.kind = MenuItem::Kind::kStandard;
  item.role = role;
  return item;
}

MenuItem separator() {
  MenuItem item;
  item.kind = MenuItem::Kind::kSeparator;
  return item;
}

MenuItem submenu(const char* title, std::vector<MenuItem> children) {
  MenuItem item;
  item.kind = MenuItem::Kind::kSubmenu;
  item.label = title;
  item.children = std::move(children);
  return item;
}

}  // namespace

MenuBar build_menu_bar() {
  MenuItem file = submenu("File", {
      own("import_folder", "Import Folder\u2026", "CmdOrCtrl+O"),
      own("rescan_library", "Rescan Library", "CmdOrCtrl+R"),
      separator(),
      own("export_csv", "Export CSV\u2026"),
      own("contact_sheet_classic", "Contact Sheet (Grid)\u2026"),
      own("contact_sheet_table", "Contact Sheet (Table)\u2026"),
      separator(),
      own("clear_library", "Clear Library\u2026"),
      separator(),
      standard("close_window"),
  });
  MenuItem app = submenu("Phorvex", {
      standard("about"),
      separator(),
      own("settings", "Settings\u2026", "CmdOrCtrl+,"),
      separator(),
      own("check_updates", "Check for Updates\u2026"),
      separator(),
      standard("services"),
      separator(),
      standard("hide"),
      standard("hide_others"),
      standard("show_all"),
      separator(),
      standard("quit"),
  });
  // Undo is an own item, so it reaches the page as an event, while redo and the clipboard items
  // are standard roles.
  MenuItem edit = submenu("Edit", {
      own("undo", "Undo", "CmdOrCtrl+Z"),
      standard("redo"),
      separator(),
      standard("cut"),
      standard("copy"),
      standard("paste"),
      standard("select_all"),
  });
  MenuItem help = submenu("Help", {
      own("help", "Phorvex Help"),
      own("shortcuts", "Keyboard Shortcuts", "CmdOrCtrl+/"),
  });
  MenuItem window = submenu("Window", {
      standard("minimize"),
      standard("fullscreen"),
      separator(),
      standard("bring_all_to_front"),
  });
  MenuBar bar;
  // The order here is the order on the bar, whatever the order of building above. The application
  // menu comes first, as macOS expects.
  bar.menus = {std::move(app), std::move(file), std::move(edit), std::move(window), std::move(help)};
  // Must equal the title of the help submenu above; renaming one means renaming the other.
  bar.help_menu = "Help";
  return bar;
}

void handle_menu_event(Shell& shell, const std::string& id) {
  static const std::pair<const char*, const char*> kToAll[] = {
      {"settings", "menu://open-settings"},
      {"check_updates", "menu://check-updates"},
      {"import_folder", "menu://import-folder"},
      {"rescan_library", "menu://rescan-library"},
      {"export_csv", "menu://export-csv"},
      {"contact_sheet_classic", "menu://contact-sheet-classic"},
      {"contact_sheet_table", "menu://contact-sheet-table"},
      {"clear_library", "menu://clear-library"},
  };
  try {
    for (const auto& [item, event] : kToAll) {
      if (id == item) {
        // The payload is the JSON text null, since these events carry no data beyond their name.
        shell.emit_all(event, "null");
        return;
      }
    }
    // These two go to the focused window only, so an undo does not run in several windows at once.
    // The event name is built from the id, which works because neither id has an underscore.
    if (id == "undo" || id == "shortcuts") {
      shell.emit_focused("menu://" + id, "null");
      return;
    }
    // An id that matches nothing falls through here without any effect.
    if (id == "help") {
      shell.open_url(std::string(kProductSite) + "/help");
    }
  } catch (...) {
    // Menu events report nothing; a failed delivery is dropped.
  }
}

}  // namespace phorvex
