// phorvex-preview: our stand-in for the desktop's preview loader, the "Phorvex Preview" choice of
// the file manager's Open With. Loads the preview plug-in that this user registered
// (phorvex-plugins) and left switched on, and shows one file with it: in a window (Escape or Space
// closes it), or written as a PNG picture or as a text description of every element, for tests and
// benchmarks. What stops it is said on standard error and, when it was to show a window, in one.
//   phorvex-preview [--plugin DIR] [--png FILE [--size WxH]] [--text FILE] PATH
// Nothing is written to standard output: while the plug-in runs ExifTool, that descriptor is the
// run's capture, so GLib's messages go to standard error too.
#include <dlfcn.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "app/platform/paths.h"
#include "app/platform/plugin_registry.h"
#include "app/src/quicklook/quicklook_control.h"
#include "quicklook/controller_exports.h"

namespace fs = std::filesystem;

namespace {

struct Plugin {
  decltype(&qvn_ql_controller_new) make = nullptr;
  decltype(&qvn_ql_controller_free) free = nullptr;
  decltype(&qvn_ql_controller_prepare) prepare = nullptr;
  decltype(&qvn_ql_controller_draw) draw = nullptr;
  decltype(&qvn_ql_controller_pointer) pointer = nullptr;
  decltype(&qvn_ql_controller_scroll) scroll = nullptr;
  decltype(&qvn_ql_controller_copy) copy = nullptr;
  decltype(&qvn_ql_controller_describe) describe = nullptr;
  decltype(&qvn_ql_free_string) free_string = nullptr;
};

struct Options {
  std::optional<std::string> plugin_dir, png, text, path;
  int width = 1180, height = 760;
};

GLogWriterOutput to_stderr(GLogLevelFlags level, const GLogField* fields, gsize n, gpointer) {
  gchar* line = g_log_writer_format_fields(level, fields, n, FALSE);
  std::fprintf(stderr, "%s\n", line);
  g_free(line);
  return G_LOG_WRITER_HANDLED;
}

void old_api_to_stderr(const gchar* domain, GLogLevelFlags, const gchar* message, gpointer) {
  std::fprintf(stderr, "%s%s%s\n", domain ? domain : "", domain ? ": " : "", message);
}

int fail(const std::string& message) {
  std::fprintf(stderr, "phorvex-preview: %s\n", message.c_str());
  return 1;
}

// The desktop knows the host's windows by the id that names its desktop entry
// (com.kestrane.app.preview.desktop): their app id on Wayland, their WM_CLASS on X11.
constexpr const char* kPreviewAppId = "com.kestrane.app.preview";

bool init_gtk(int& argc, char**& argv) {
  g_set_prgname(kPreviewAppId);
  if (!gtk_init_check(&argc, &argv)) return false;
  gdk_set_program_class(kPreviewAppId);
  return true;
}

// The message in a window of its own as well, when a display is there to show it on.
int fail_shown(const std::string& message, int& argc, char**& argv, bool windowed) {
  int status = fail(message);
  if (!windowed || !init_gtk(argc, argv)) return status;
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_CLOSE, "%s",
                                             message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), "Phorvex Preview");
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  return status;
}

std::optional<Options> parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    bool value = i + 1 < argc;
    if (a == "--plugin" && value) o.plugin_dir = argv[++i];
    else if (a == "--png" && value) o.png = argv[++i];
    else if (a == "--text" && value) o.text = argv[++i];
    else if (a == "--size" && value) {
      if (std::sscanf(argv[++i], "%dx%d", &o.width, &o.height) != 2 || o.width <= 0 || o.height <= 0) return std::nullopt;
    } else if (!a.starts_with("--") && !o.path) o.path = a;
    else return std::nullopt;
  }
  if (!o.path) return std::nullopt;
  return o;
}

// The folder of the registered plug-in that is switched on, or the reason there is none.
std::optional<std::string> registered_plugin(std::string& why) {
  using phorvex::PluginRegistration;
  phorvex::PluginRegistry registry = phorvex::PluginRegistry::load(phorvex::paths::plugin_registry_file());
  bool switched_off = false;
  for (const PluginRegistration& r : registry.registrations()) {
    if (r.id != phorvex::kQuickLookBundleId) continue;
    if (r.election == PluginRegistration::Election::kIgnore) {
      switched_off = true;
      continue;
    }
    return r.path;
  }
  std::string id = phorvex::kQuickLookBundleId;
  why = switched_off ? "Phorvex Preview is switched off. Turn it on in Phorvex Settings \u2192 File Manager, or "
                       "run phorvex-plugins -e use -i " + id + "."
                     : "Phorvex Preview isn't registered with this desktop. Run make install-desktop in the "
                       "Phorvex source folder (make run does it too), or phorvex-plugins -a FOLDER -i " + id +
                           " with the quicklook folder beside the phorvex program.";
  return std::nullopt;
}

std::optional<Plugin> load_plugin(const fs::path& dir, std::string& why) {
  void* library = dlopen((dir / phorvex::kQuickLookLibraryName).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    why = dlerror();
    return std::nullopt;
  }
  Plugin p;
  auto find = [&](auto& slot, const char* name) {
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(library, name));
    if (!slot) why = std::string("the plug-in has no ") + name;
    return slot != nullptr;
  };
  if (!find(p.make, "qvn_ql_controller_new") || !find(p.free, "qvn_ql_controller_free") ||
      !find(p.prepare, "qvn_ql_controller_prepare") || !find(p.draw, "qvn_ql_controller_draw") ||
      !find(p.pointer, "qvn_ql_controller_pointer") || !find(p.scroll, "qvn_ql_controller_scroll") ||
      !find(p.copy, "qvn_ql_controller_copy") || !find(p.describe, "qvn_ql_controller_describe") ||
      !find(p.free_string, "qvn_ql_free_string")) {
    return std::nullopt;
  }
  return p;  // the library stays loaded for the life of the process
}

struct Session {
  Plugin plugin;
  qvn_ql_controller* controller = nullptr;
  GtkWidget* area = nullptr;
  GMainLoop* loop = nullptr;
  bool prepared = false;
};

// Runs the default main context until the preparation has filled the views.
void wait_until_prepared(Session& s) {
  s.loop = g_main_loop_new(nullptr, FALSE);
  if (!s.prepared) g_main_loop_run(s.loop);
  g_main_loop_unref(s.loop);
  s.loop = nullptr;
}

int write_outputs(Session& s, const Options& o) {
  if (o.png) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, o.width, o.height);
    cairo_t* cr = cairo_create(surface);
    s.plugin.draw(s.controller, cr, o.width, o.height);
    cairo_destroy(cr);
    cairo_status_t status = cairo_surface_write_to_png(surface, o.png->c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) return fail("couldn't write " + *o.png + ": " + cairo_status_to_string(status));
  }
  if (o.text) {
    char* text = s.plugin.describe(s.controller, o.width, o.height);
    std::ofstream out(*o.text, std::ios::binary);
    out << (text ? text : "");
    s.plugin.free_string(text);
    if (!out) return fail("couldn't write " + *o.text);
  }
  return 0;
}

gboolean on_draw(GtkWidget* widget, cairo_t* cr, gpointer data) {
  auto* s = static_cast<Session*>(data);
  s->plugin.draw(s->controller, cr, gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget));
  return TRUE;
}

gboolean on_button(GtkWidget*, GdkEventButton* e, gpointer data) {
  auto* s = static_cast<Session*>(data);
  if (e->button != 1 || (e->type != GDK_BUTTON_PRESS && e->type != GDK_BUTTON_RELEASE)) return FALSE;
  s->plugin.pointer(s->controller, e->type == GDK_BUTTON_PRESS ? QVN_QL_POINTER_PRESS : QVN_QL_POINTER_RELEASE, e->x, e->y);
  return TRUE;
}

gboolean on_motion(GtkWidget*, GdkEventMotion* e, gpointer data) {
  auto* s = static_cast<Session*>(data);
  if (e->state & GDK_BUTTON1_MASK) s->plugin.pointer(s->controller, QVN_QL_POINTER_MOVE, e->x, e->y);
  return TRUE;
}

gboolean on_scroll(GtkWidget*, GdkEventScroll* e, gpointer data) {
  auto* s = static_cast<Session*>(data);
  double dy = 0;
  if (e->direction == GDK_SCROLL_UP) dy = -40;
  else if (e->direction == GDK_SCROLL_DOWN) dy = 40;
  else if (e->direction == GDK_SCROLL_SMOOTH) dy = e->delta_y * 40;
  s->plugin.scroll(s->controller, dy);
  // The scroll indicator hides itself a moment later.
  g_timeout_add(1300, [](gpointer w) -> gboolean { gtk_widget_queue_draw(GTK_WIDGET(w)); return G_SOURCE_REMOVE; }, s->area);
  return TRUE;
}

gboolean on_key(GtkWidget* window, GdkEventKey* e, gpointer data) {
  auto* s = static_cast<Session*>(data);
  if (e->keyval == GDK_KEY_Escape || e->keyval == GDK_KEY_space) {
    gtk_widget_destroy(window);
    return TRUE;
  }
  if ((e->state & GDK_CONTROL_MASK) && (e->keyval == GDK_KEY_c || e->keyval == GDK_KEY_C)) {
    char* text = s->plugin.copy(s->controller);
    if (text && *text) gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text, -1);
    s->plugin.free_string(text);
    return TRUE;
  }
  return FALSE;
}

int show_window(Session& s, const Options& o) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), fs::path(*o.path).filename().c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), o.width, o.height);
  s.area = gtk_drawing_area_new();
  gtk_widget_add_events(s.area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                    GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK);
  gtk_container_add(GTK_CONTAINER(window), s.area);
  g_signal_connect(s.area, "draw", G_CALLBACK(on_draw), &s);
  g_signal_connect(s.area, "button-press-event", G_CALLBACK(on_button), &s);
  g_signal_connect(s.area, "button-release-event", G_CALLBACK(on_button), &s);
  g_signal_connect(s.area, "motion-notify-event", G_CALLBACK(on_motion), &s);
  g_signal_connect(s.area, "scroll-event", G_CALLBACK(on_scroll), &s);
  g_signal_connect(window, "key-press-event", G_CALLBACK(on_key), &s);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  // The session's end and Ctrl+C close the window like Escape, so the plug-in's clean-up (its
  // private temporary folder) runs on the way out.
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    g_unix_signal_add(signal, [](gpointer) -> gboolean { gtk_main_quit(); return G_SOURCE_REMOVE; }, nullptr);
  }
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  g_log_set_writer_func(to_stderr, nullptr, nullptr);
  g_log_set_default_handler(old_api_to_stderr, nullptr);
  std::optional<Options> options = parse(argc, argv);
  if (!options) {
    std::fputs("usage: phorvex-preview [--plugin DIR] [--png FILE [--size WxH]] [--text FILE] PATH\n", stderr);
    // Started without a file (from the applications menu): say how it is meant to be used.
    if (argc == 1) {
      fail_shown("Choose a photo in the file manager and open it with Open With \u203a Phorvex Preview.", argc, argv,
                 true);
    }
    return 2;
  }
  Options& o = *options;
  bool windowed = !o.png && !o.text;
  std::string why;
  std::optional<std::string> dir = o.plugin_dir;
  try {
    if (!dir) dir = registered_plugin(why);
  } catch (const std::exception& e) {
    why = e.what();
  }
  if (!dir) return fail_shown(why, argc, argv, windowed);
  std::optional<Plugin> plugin = load_plugin(*dir, why);
  if (!plugin) return fail_shown("couldn't load the preview plug-in in " + *dir + ": " + why, argc, argv, windowed);

  if (windowed && !init_gtk(argc, argv)) return fail("no display to show the preview on");

  Session s;
  s.plugin = *plugin;
  s.controller = s.plugin.make(
      [](void* data) {
        auto* session = static_cast<Session*>(data);
        if (session->area) gtk_widget_queue_draw(session->area);
      },
      &s);
  if (!s.controller) return fail("the preview plug-in couldn't make its view");
  std::error_code ec;
  std::string path = fs::absolute(*o.path, ec).string();
  if (ec) path = *o.path;
  s.plugin.prepare(s.controller, path.c_str(),
                   [](void* data) {
                     auto* session = static_cast<Session*>(data);
                     session->prepared = true;
                     if (session->loop) g_main_loop_quit(session->loop);
                   },
                   &s);
  int status = 0;
  if (windowed) {
    status = show_window(s, o);
  } else {
    wait_until_prepared(s);
    status = write_outputs(s, o);
  }
  s.plugin.free(s.controller);
  return status;
}
