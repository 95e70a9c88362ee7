/*
 * Translates the MenuBar description into a GMenu and handles the actions its entries name.
 * Entries and handlers meet only through detailed action names: the builder writes them into the
 * model and registers accelerators under the same names, and GTK activates the matching action on
 * the application. The handlers receive the shell as user data and ask it for the front window or
 * web view at that moment, so one set of actions serves all windows.
 */
#include "app/platform/gtk/gtk_menu.h"

#include <webkit2/webkit2.h>

#include <string>

#include "app/context/app_identity.h"
#include "app/platform/accelerator.h"
#include "app/platform/gtk/gtk_shell.h"

namespace phorvex {

namespace {

struct StandardItem {
  const char* role;
  const char* label;
  // The part after `::` is the action's string target: `app.edit::Cut` activates `edit` with the
  // parameter `Cut`.
  const char* action;        // detailed action name
  const char* accelerator;   // GTK syntax, or nullptr
};

// Cut, Copy, Paste, Select All and Redo carry no GTK accelerator: their keys go to the web view,
// whose text fields handle them and whose page sees them first.
const StandardItem kStandardItems[] = {
    {"about", "About Phorvex", "app.about", nullptr},
    {"quit", "Quit Phorvex", "app.quit", "<Primary>q"},
    {"close_window", "Close Window", "app.close-window", "<Primary>w"},
    {"minimize", "Minimize", "app.minimize", nullptr},
    {"fullscreen", "Toggle Full Screen", "app.fullscreen", "F11"},
    {"redo", "Redo", "app.edit::Redo", nullptr},
    {"cut", "Cut", "app.edit::Cut", nullptr},
    {"copy", "Copy", "app.edit::Copy", nullptr},
    {"paste", "Paste", "app.edit::Paste", nullptr},
    {"select_all", "Select All", "app.edit::SelectAll", nullptr},
};

// Returns a pointer into the static table, or nullptr for a role it does not list; the builder
// then adds no entry.
const StandardItem* standard_item(const std::string& role) {
  for (const auto& item : kStandardItems) {
    if (role == item.role) return &item;
  }
  return nullptr;
}

void set_accel(GtkApplication* app, const char* detailed_action, const std::string& accel) {
  // GTK expects a null-terminated array. The call replaces the action's earlier accelerators
  // rather than adding to them, so building a menu again does not pile them up.
  const char* accels[] = {accel.c_str(), nullptr};
  gtk_application_set_accels_for_action(app, detailed_action, accels);
}

// One submenu: separators split it into sections; empty sections vanish.
GMenu* build_submenu(const MenuItem& submenu, GtkApplication* app) {
  GMenu* menu = g_menu_new();
  GMenu* section = g_menu_new();
  auto close_section = [&] {
    // Leading, trailing and doubled separators leave an empty section behind. Copy, separator,
    // separator, Paste therefore gives two sections, not three.
    if (g_menu_model_get_n_items(G_MENU_MODEL(section)) > 0) {
      g_menu_append_section(menu, nullptr, G_MENU_MODEL(section));
    }
    // The menu holds its own reference to an appended section, so ours is dropped before a fresh
    // one is started.
    g_object_unref(section);
    section = g_menu_new();
  };
  for (const MenuItem& item : submenu.children) {
    switch (item.kind) {
      case MenuItem::Kind::kSeparator:
        close_section();
        break;
      case MenuItem::Kind::kOwn: {
        GMenuItem* entry = g_menu_item_new(item.label.c_str(), nullptr);
        GVariant* target = g_variant_new_string(item.id.c_str());
        g_menu_item_set_action_and_target_value(entry, "app.menu", target);
        std::string accel = accelerator_to_gtk(item.accelerator);
        if (!accel.empty()) {
          // The accelerator must be set under the same action and target as the entry. The id
          // `open` gives `app.menu::open`, and an id with a space is printed as `app.menu('two
          // words')`. `target` is still valid because `entry` took over its floating reference and
          // is released only afterwards.
          gchar* detailed = g_action_print_detailed_name("app.menu", target);
          set_accel(app, detailed, accel);
          g_free(detailed);
        }
        g_menu_append_item(section, entry);
        g_object_unref(entry);
        break;
      }
      case MenuItem::Kind::kStandard:
        if (const StandardItem* standard = standard_item(item.role)) {
          g_menu_append(section, standard->label, standard->action);
          if (standard->accelerator) set_accel(app, standard->action, standard->accelerator);
        }
        break;
      case MenuItem::Kind::kSubmenu: {
        // Nested menus are built by the same function, so their accelerators are registered too.
        // Unlike a top-level menu, a nested one is added even when it is empty.
        GMenu* child = build_submenu(item, app);
        g_menu_append_submenu(section, item.label.c_str(), G_MENU_MODEL(child));
        g_object_unref(child);
        break;
      }
    }
  }
  // No separator follows the last items, so their section is closed here.
  close_section();
  // close_section has just made another empty section, which nothing else would release.
  g_object_unref(section);
  return menu;
}

GtkShell* shell_of(gpointer data) { return static_cast<GtkShell*>(data); }

void on_menu(GSimpleAction*, GVariant* parameter, gpointer data) {
  // The parameter is the item's id. The action is declared with type `s`, so GLib lets only a
  // string through.
  shell_of(data)->menu_chosen(g_variant_get_string(parameter, nullptr));
}

void on_about(GSimpleAction*, GVariant*, gpointer data) {
  gtk_show_about_dialog(shell_of(data)->front_window(), "program-name", kProductName, "version",
                        kAppVersion, "logo-icon-name", "image-x-generic", nullptr);
}

void on_quit(GSimpleAction*, GVariant*, gpointer data) {
  GApplication* app = g_application_get_default();
  (void)data;
  if (app) g_application_quit(app);
}

void on_close_window(GSimpleAction*, GVariant*, gpointer data) {
  // Asks the window to close as its close button would, so a delete-event handler can still
  // refuse.
  if (GtkWindow* window = shell_of(data)->front_window()) gtk_window_close(window);
}

void on_minimize(GSimpleAction*, GVariant*, gpointer data) {
  if (GtkWindow* window = shell_of(data)->front_window()) gtk_window_iconify(window);
}

void on_fullscreen(GSimpleAction*, GVariant*, gpointer data) {
  GtkWindow* window = shell_of(data)->front_window();
  if (!window) return;
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  // Reads the state from GDK, so a change made by the window manager counts as well. A window not
  // yet realized has no GdkWindow and is treated as not full screen.
  bool full = surface && (gdk_window_get_state(surface) & GDK_WINDOW_STATE_FULLSCREEN);
  if (full) {
    gtk_window_unfullscreen(window);
  } else {
    gtk_window_fullscreen(window);
  }
}

void on_edit(GSimpleAction*, GVariant* parameter, gpointer data) {
  if (WebKitWebView* view = shell_of(data)->front_web_view()) {
    // The target goes to WebKit unchanged, so the targets in kStandardItems must be WebKit's own
    // editing command names.
    webkit_web_view_execute_editing_command(view, g_variant_get_string(parameter, nullptr));
  }
}

}  // namespace

void install_menu_actions(GtkApplication* app, GtkShell* shell) {
  // Names stand here without the `app.` prefix, which GTK adds for actions of the application. `s`
  // declares a string parameter; nullptr in that place means the action takes none.
  const GActionEntry entries[] = {
      {"menu", on_menu, "s", nullptr, nullptr, {}},
      {"about", on_about, nullptr, nullptr, nullptr, {}},
      {"quit", on_quit, nullptr, nullptr, nullptr, {}},
      {"close-window", on_close_window, nullptr, nullptr, nullptr, {}},
      {"minimize", on_minimize, nullptr, nullptr, nullptr, {}},
      {"fullscreen", on_fullscreen, nullptr, nullptr, nullptr, {}},
      {"edit", on_edit, "s", nullptr, nullptr, {}},
  };
  // The shell is passed as a plain pointer without ownership, so it must stay alive as long as
  // these actions can be activated.
  g_action_map_add_action_entries(G_ACTION_MAP(app), entries, G_N_ELEMENTS(entries), shell);
}

GMenuModel* build_gtk_menu(const MenuBar& menu, GtkApplication* app) {
  GMenu* bar = g_menu_new();
  for (const MenuItem& submenu : menu.menus) {
    GMenu* child = build_submenu(submenu, app);
    // A menu holding only separators or unlisted roles ends up without sections and is left off
    // the bar.
    if (g_menu_model_get_n_items(G_MENU_MODEL(child)) > 0) {
      g_menu_append_submenu(bar, submenu.label.c_str(), G_MENU_MODEL(child));
    }
    g_object_unref(child);
  }
  return G_MENU_MODEL(bar);
}

}  // namespace phorvex
