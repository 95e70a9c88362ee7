/*
 * Starts a copy drag of files out of a window and hands their URIs to the drop target. start_drag
 * leaves the URIs in the window's drag_uris, and on_drag_data_get reads them from there when the
 * target asks for the data. The list therefore has to stay in place after start_drag has returned.
 */
#include "app/platform/gtk/gtk_shell.h"

#include "app/platform/gtk/web_window.h"

namespace phorvex {

std::optional<std::string> GtkShell::start_drag(const std::string& label,
                                                const std::vector<std::string>& paths,
                                                const std::vector<unsigned char>& png) {
  if (!on_main_thread()) return "A drag can only start on the main thread";
  WebWindow* window = find(label);
  if (!window) return "No window labelled " + label;
  window->drag_uris.clear();
  for (const std::string& path : paths) {
    // Yields null for a path that cannot become a URI, such as a relative one; that path is left
    // out and the others are still dragged.
    char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (uri) window->drag_uris.emplace_back(uri);
    g_free(uri);
  }
  if (window->drag_uris.empty()) return "Nothing to drag";

  GtkTargetList* targets = gtk_target_list_new(nullptr, 0);
  gtk_target_list_add_uri_targets(targets, 0);
  GdkEvent* event = gtk_get_current_event();
  GdkDragContext* drag = gtk_drag_begin_with_coordinates(window->window, targets, GDK_ACTION_COPY,
                                                         1, event, -1, -1);
  if (event) gdk_event_free(event);
  gtk_target_list_unref(targets);
  if (!drag) return "The drag could not start";

  // The icon is optional: if the PNG does not decode, the drag that has begun goes on without it
  // and still counts as started.
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (loader) {
    if (gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
      if (GdkPixbuf* icon = gdk_pixbuf_loader_get_pixbuf(loader)) {
        // The pointer holds the icon at its centre: 32, 24 for one of 64 by 48.
        gtk_drag_set_icon_pixbuf(drag, icon, gdk_pixbuf_get_width(icon) / 2,
                                 gdk_pixbuf_get_height(icon) / 2);
      }
    } else {
      gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
  }
  return std::nullopt;
}

void GtkShell::on_drag_data_get(GtkWidget*, GdkDragContext*, GtkSelectionData* selection, guint,
                                guint, gpointer data) {
  auto* window = static_cast<WebWindow*>(data);
  std::vector<gchar*> uris;
  for (auto& uri : window->drag_uris) uris.push_back(uri.data());
  uris.push_back(nullptr);
  gtk_selection_data_set_uris(selection, uris.data());
}

}  // namespace phorvex
