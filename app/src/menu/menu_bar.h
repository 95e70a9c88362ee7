// The application's menu bar (own items with ids, standard items by role) and the menu-event
// handler that turns own item ids into page events. Both run on the main thread.
#pragma once

#include <string>

#include "app/platform/shell.h"

namespace phorvex {

// The product's web site; help pages live under "/help".
inline constexpr const char* kProductSite = "https://phorvex.app";

MenuBar build_menu_bar();

// Sends the event that belongs to `id` (see the id table in menu_bar.cc); unknown ids do nothing.
void handle_menu_event(Shell& shell, const std::string& id);

}  // namespace phorvex
