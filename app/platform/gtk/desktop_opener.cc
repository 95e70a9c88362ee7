/*
 * Passes URIs, files and application launches to GIO and turns the outcome into an optional error
 * text, where nullopt means success. Paths go through a GFile, which supplies the properly escaped
 * URI. Errors that reach the caller from GIO end in take_error, which copies the message and frees
 * the GError.
 */
#include "app/platform/gtk/desktop_opener.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

namespace phorvex {

namespace {

std::optional<std::string> take_error(GError* error) {
  if (!error) return std::nullopt;
  std::string message = error->message;
  g_error_free(error);
  return message;
}

GAppInfo* desktop_application(const std::string& app) {
  GDesktopAppInfo* info = nullptr;
  if (!app.empty() && app.front() == '/') {
    info = g_desktop_app_info_new_from_filename(app.c_str());
  } else {
    // `viewer` becomes `viewer.desktop`, while `viewer.desktop` is looked up as it stands. The
    // size test keeps the subtraction from wrapping around on short names.
    bool has_suffix = app.size() > 8 && app.compare(app.size() - 8, 8, ".desktop") == 0;
    info = g_desktop_app_info_new((has_suffix ? app : app + ".desktop").c_str());
  }
  return info ? G_APP_INFO(info) : nullptr;
}

}  // namespace

std::optional<std::string> launch_uri(const std::string& uri) {
  GError* error = nullptr;
  g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error);
  return take_error(error);
}

std::optional<std::string> launch_path_with(const std::string& path, const std::string& app) {
  GFile* file = g_file_new_for_path(path.c_str());
  GError* error = nullptr;
  if (app.empty()) {
    char* uri = g_file_get_uri(file);
    g_app_info_launch_default_for_uri(uri, nullptr, &error);
    g_free(uri);
  } else if (GAppInfo* info = desktop_application(app)) {
    // A one-element list on the stack is enough, as GIO only needs it during the call; it must not
    // be freed with g_list_free.
    GList files{file, nullptr, nullptr};
    g_app_info_launch(info, &files, nullptr, &error);
    g_object_unref(info);
  } else {
    // This path returns early, so it releases the file itself.
    g_object_unref(file);
    return "No application found: " + app;
  }
  g_object_unref(file);
  return take_error(error);
}

std::optional<std::string> reveal_in_file_manager(const std::string& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  char* uri = g_file_get_uri(file);
  GError* error = nullptr;
  // Errors from the bus and the call are dropped on purpose: any failure leads to the folder
  // fallback, and only that one's error is reported.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  bool shown = false;
  if (bus) {
    const char* uris[] = {uri, nullptr};
    // Blocks the calling thread for up to 3000 ms while waiting for the reply.
    GVariant* result = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
        G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, nullptr);
    if (result) {
      shown = true;
      g_variant_unref(result);
    }
    g_object_unref(bus);
  }
  if (!shown) {
    // No file manager service: open the containing folder instead.
    GFile* parent = g_file_get_parent(file);
    // The root directory has no parent, so it is opened itself.
    char* folder_uri = g_file_get_uri(parent ? parent : file);
    g_app_info_launch_default_for_uri(folder_uri, nullptr, &error);
    g_free(folder_uri);
    if (parent) g_object_unref(parent);
  }
  g_free(uri);
  g_object_unref(file);
  return take_error(error);
}

}  // namespace phorvex
