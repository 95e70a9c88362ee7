#include "app/platform/gtk/gtk_shell.h"

#include <nlohmann/json.hpp>

#include "app/platform/gtk/gtk_menu.h"
#include "app/platform/gtk/smoke_report.h"
#include "app/platform/gtk/web_window.h"

namespace phorvex {

void GtkShell::set_menu_bar(const MenuBar& menu) {
  GMenuModel* model = build_gtk_menu(menu, app_);
  if (menu_model_) g_object_unref(menu_model_);
  menu_model_ = model;
  for (auto& window : windows_) attach_menu_bar(window.get());
}

void GtkShell::attach_menu_bar(WebWindow* window) {
  if (!menu_model_) return;
  if (window->menu_bar) gtk_widget_destroy(window->menu_bar);
  window->menu_bar = gtk_menu_bar_new_from_model(menu_model_);
  gtk_box_pack_start(GTK_BOX(window->box), window->menu_bar, FALSE, FALSE, 0);
  gtk_widget_show_all(window->menu_bar);
}

void GtkShell::set_menu_handler(std::function<void(const std::string& id)> handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  menu_handler_ = std::move(handler);
}

void GtkShell::menu_chosen(const std::string& id) {
  std::function<void(const std::string&)> handler;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    handler = menu_handler_;
  }
  if (handler) handler(id);
}

// No Services menu on this desktop: files arrive by being opened with the application.
// The desktop's counterpart of the Services menu: the application action "inspect-files" (an
// array of file URIs), exported on the session bus by the single-instance application, so the
// "Inspect in Phorvex" desktop entry and `phorvex --inspect` reach the running instance.
void GtkShell::register_service_provider() {
  if (g_action_map_lookup_action(G_ACTION_MAP(app_), kInspectFilesAction)) return;
  GSimpleAction* action = g_simple_action_new(kInspectFilesAction, G_VARIANT_TYPE_STRING_ARRAY);
  g_signal_connect(action, "activate", G_CALLBACK(on_inspect_files), this);
  g_action_map_add_action(G_ACTION_MAP(app_), G_ACTION(action));
  g_object_unref(action);
}

void GtkShell::install_service_provider(std::function<void(std::vector<std::string>)> inspect) {
  std::lock_guard<std::mutex> lock(mutex_);
  service_provider_ = std::move(inspect);
}

void GtkShell::on_inspect_files(GSimpleAction*, GVariant* parameter, gpointer data) {
  auto* shell = static_cast<GtkShell*>(data);
  std::vector<std::string> uris;
  if (parameter) {
    gsize count = 0;
    const gchar** items = g_variant_get_strv(parameter, &count);
    for (gsize i = 0; i < count; ++i) uris.emplace_back(items[i]);
    g_free(items);
  }
  if (smoke_reporting()) {
    smoke_report("inspect-files " +
                 nlohmann::json(uris).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  }
  std::function<void(std::vector<std::string>)> provider;
  {
    std::lock_guard<std::mutex> lock(shell->mutex_);
    provider = shell->service_provider_;
  }
  if (provider) provider(std::move(uris));
}

}  // namespace phorvex
