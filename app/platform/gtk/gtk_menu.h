// The menu bar on GTK: the application's actions ("app.menu" carries an own item's id to the menu
// handler; "app.about", "app.quit", "app.close-window", "app.minimize", "app.fullscreen" and
// "app.edit" act on the front window) and the GMenu built from a MenuBar with its accelerators.
// Standard items that mean nothing on this desktop (Services, Hide, Show All, Bring All to Front)
// are left out. Main thread only.
#pragma once

#include <gtk/gtk.h>

#include "app/platform/shell.h"

namespace phorvex {

class GtkShell;

void install_menu_actions(GtkApplication* app, GtkShell* shell);
// A new reference; also sets the accelerators of the own items.
GMenuModel* build_gtk_menu(const MenuBar& menu, GtkApplication* app);

}  // namespace phorvex
