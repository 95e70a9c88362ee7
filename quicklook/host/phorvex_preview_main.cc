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
#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/paths.h"
#include "app/platform/plugin_registry.h"
#include "app/platform/regular_file.h"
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

// The ExifTool script that the plug-in runs inside this process catches INT and CONT for the
// length of a run, and the interpreter's handler only works on the run's own thread: on any other
// thread it crashes the host, and on the run's thread it ends the run instead of the host. So
// these signals and the other stop signals are held back in every thread from the start of main
// (threads inherit the mask, GLib's and the plug-in's alike) and the stop signals are read from a
// signalfd in the main loop. A held-back CONT still resumes a stopped host.
sigset_t signal_set(std::initializer_list<int> signals) {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : signals) sigaddset(&set, signal);
  return set;
}
const sigset_t kStopSignals = signal_set({SIGTERM, SIGINT, SIGHUP});
const sigset_t kHeldSignals = signal_set({SIGTERM, SIGINT, SIGHUP, SIGCONT});

void release_held_signals() { pthread_sigmask(SIG_UNBLOCK, &kHeldSignals, nullptr); }

void hold_signals() {
  pthread_sigmask(SIG_BLOCK, &kHeldSignals, nullptr);
  // A program started from the host gets the signals as usual.
  pthread_atfork(nullptr, nullptr, release_held_signals);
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
  // No ExifTool runs here: a signal acts as it would by default.
  release_held_signals();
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

// The folders of the registered plug-ins that are not switched off, in registration order, or
// the reason there is none.
std::vector<std::string> registered_plugins(std::string& why) {
  using phorvex::PluginRegistration;
  phorvex::PluginRegistry registry = phorvex::PluginRegistry::load(phorvex::paths::plugin_registry_file());
  bool switched_off = false;
  std::vector<std::string> folders;
  for (const PluginRegistration& r : registry.registrations()) {
    if (r.id != phorvex::kQuickLookBundleId) continue;
    if (r.election == PluginRegistration::Election::kIgnore) {
      switched_off = true;
      continue;
    }
    folders.push_back(r.path);
  }
  if (!folders.empty()) return folders;
  std::string id = phorvex::kQuickLookBundleId;
  why = switched_off ? "Phorvex Preview is switched off. Turn it on in Phorvex Settings \u2192 File Manager, or "
                       "run phorvex-plugins -e use -i " + id + "."
                     : "Phorvex Preview isn't registered with this desktop. Run make install-desktop in the "
                       "Phorvex source folder (make run does it too), or phorvex-plugins -a FOLDER -i " + id +
                           " with the quicklook folder beside the phorvex program.";
  return folders;
}

std::optional<Plugin> load_plugin(const fs::path& dir, std::string& why) {
  const fs::path file = dir / phorvex::kQuickLookLibraryName;
  // dlopen would wait on a FIFO put in the library's place.
  struct stat st;
  if (::stat(file.c_str(), &st) != 0) {
    why = file.string() + ": " + std::strerror(errno);
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    why = phorvex::not_a_regular_file_message(file.string());
    return std::nullopt;
  }
  void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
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
  GtkWidget* window = nullptr;
  GtkWidget* area = nullptr;
  GMainLoop* loop = nullptr;
  bool prepared = false;
  int stops = 0;  // TERM, INT and HUP signals read so far
};

// TERM, INT and HUP end the host through its main loop, never in the middle of it, so that the
// way out runs the plug-in's clean-up (its private temporary folder goes with the process).
void watch_stop_signals(Session& s) {
  int fd = signalfd(-1, &kStopSignals, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd < 0) {
    fail(std::string("couldn't watch for stop signals: ") + std::strerror(errno));
    release_held_signals();
    return;
  }
  g_unix_fd_add(
      fd, G_IO_IN,
      [](gint fd, GIOCondition, gpointer data) -> gboolean {
        auto* session = static_cast<Session*>(data);
        signalfd_siginfo info;
        while (::read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) ++session->stops;
        if (session->loop) g_main_loop_quit(session->loop);
        if (gtk_main_level() > 0) gtk_main_quit();
        return G_SOURCE_CONTINUE;
      },
      &s);
}

// Runs the default main context until the preparation has filled the views or `stops` stop
// signals have come, for at most `limit` when one is given.
void wait_until_prepared(Session& s, int stops, std::optional<std::chrono::milliseconds> limit = std::nullopt) {
  s.loop = g_main_loop_new(nullptr, FALSE);
  struct Timer {
    GMainLoop* loop;
    bool expired = false;
  } timer{s.loop};
  guint timeout = 0;
  if (limit) {
    timeout = g_timeout_add(
        static_cast<guint>(limit->count()),
        [](gpointer data) -> gboolean {
          auto* t = static_cast<Timer*>(data);
          t->expired = true;
          g_main_loop_quit(t->loop);
          return G_SOURCE_REMOVE;
        },
        &timer);
  }
  while (!s.prepared && s.stops < stops && !timer.expired) g_main_loop_run(s.loop);
  if (timeout && !timer.expired) g_source_remove(timeout);
  g_main_loop_unref(s.loop);
  s.loop = nullptr;
}

// The preparation's ExifTool runs go on in the plug-in's worker; the process ends once they are
// over, so that its clean-up at exit never races them. A run that takes longer than
// kPreparationGrace, or another stop signal, ends the host without waiting further.
constexpr std::chrono::milliseconds kPreparationGrace{10000};

void let_preparation_finish(Session& s) { wait_until_prepared(s, s.stops + 1, kPreparationGrace); }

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
  s.window = window;
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     static_cast<Session*>(data)->window = nullptr;
                     gtk_main_quit();
                   }),
                   &s);
  gtk_widget_show_all(window);
  // The session's end and Ctrl+C close the window like Escape (watch_stop_signals).
  if (s.stops == 0) gtk_main();
  if (s.window) gtk_widget_hide(s.window);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  hold_signals();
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
  std::vector<std::string> dirs;
  if (o.plugin_dir) {
    dirs.push_back(*o.plugin_dir);
  } else {
    try {
      dirs = registered_plugins(why);
    } catch (const std::exception& e) {
      why = e.what();
    }
  }
  if (dirs.empty()) return fail_shown(why, argc, argv, windowed);
  // A registration whose plug-in is gone or broken is passed over for the next one; when none
  // loads, the first one's reason is given.
  std::optional<Plugin> plugin;
  std::string first_failure;
  for (size_t i = 0; i < dirs.size() && !plugin; ++i) {
    if ((plugin = load_plugin(dirs[i], why))) break;
    std::string failure = "couldn't load the preview plug-in in " + dirs[i] + ": " + why;
    if (first_failure.empty()) first_failure = failure;
    if (i + 1 < dirs.size()) fail(failure + "; trying the next one");
  }
  if (!plugin) return fail_shown(first_failure, argc, argv, windowed);

  if (windowed && !init_gtk(argc, argv)) return fail("no display to show the preview on");

  Session s;
  watch_stop_signals(s);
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
    if (!s.prepared) let_preparation_finish(s);
  } else {
    wait_until_prepared(s, 1);
    bool stopped = !s.prepared;
    // Said once the runs are over: until then standard error is a run's capture.
    if (stopped) let_preparation_finish(s);
    status = stopped ? fail("stopped before the preview was ready") : write_outputs(s, o);
  }
  s.plugin.free(s.controller);
  return status;
}
