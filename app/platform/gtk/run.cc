#include "app/platform/gtk/run.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <pthread.h>

#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "app/context/app_context.h"
#include "app/context/embedded_page_assets.h"
#include "app/platform/calls_in_flight.h"
#include "app/platform/command_thread.h"
#include "app/platform/gtk/gtk_shell.h"
#include "app/platform/gtk/smoke_report.h"
#include "app/platform/gtk/window_icon.h"
#include "app/platform/large_stack_thread.h"
#include "app/platform/paths.h"
#include "app/platform/quit_request.h"
#include "app/platform/task_runtime.h"
#include "app/src/commands/page_bridge.h"
#include "app/src/startup/run_event.h"
#include "app/src/startup/setup_app.h"
#include "app/src/state/app_state.h"

namespace phorvex {

namespace {

// Every road out of the process: the web view's threads may still use static objects, so their
// destructors and the exit handlers are skipped; what this process made in the temporary folder
// is removed first.
[[noreturn]] void leave(int code) {
  paths::remove_private_temp_dirs();
  std::fflush(nullptr);
  std::_Exit(code);
}

[[noreturn]] void abort_process() {
  paths::remove_private_temp_dirs();
  std::abort();
}

// The session's end (SIGTERM, SIGHUP) and Ctrl+C in a terminal quit through the loop, like the
// user's quit.
constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

gboolean quit_on_signal(gpointer gapp) {
  request_quit();
  g_application_quit(G_APPLICATION(gapp));
  return G_SOURCE_CONTINUE;
}

struct Application {
  AppContext context;
  AppState state;
  CommandThread commands;
  CallsInFlight calls;  // page calls not answered yet
  std::unique_ptr<GtkShell> shell;
  std::unique_ptr<PageBridge> bridge;
  // `--inspect` arguments of a process that became the running instance itself.
  std::vector<std::string> inspect_uris;
  // Set once the set-up step has returned; requests from other launches wait for it.
  bool started = false;
};

// What the command line asks for, after the options every run understands.
struct CommandLine {
  bool inspect = false;
  std::vector<std::string> files;  // as given: paths or URIs
};

// `phorvex [--inspect] [FILE…]`, `phorvex --version`, `phorvex --help`. The option parser prints
// the help itself and ends the process; --version prints the compiled-in name and version. An
// unknown option ends the process with status 1.
CommandLine parse_command_line(int argc, char** argv, const AppContext& context) {
  gboolean inspect = FALSE, version = FALSE;
  gchar** files = nullptr;
  const GOptionEntry entries[] = {
      {"inspect", 0, 0, G_OPTION_ARG_NONE, &inspect,
       "Show the FILEs in the Inspector window, as \"Inspect in Phorvex\" does", nullptr},
      {"version", 0, 0, G_OPTION_ARG_NONE, &version, "Print the version and exit", nullptr},
      {G_OPTION_REMAINING, 0, 0, G_OPTION_ARG_FILENAME_ARRAY, &files, nullptr, "[FILE\u2026]"},
      {}};
  GOptionContext* options = g_option_context_new(nullptr);
  g_option_context_add_main_entries(options, entries, nullptr);
  g_option_context_set_summary(
      options, "Reads, compares and corrects the metadata of photos. A FILE opens in the Inspector\n"
               "window, which shows one photo in full without importing it; without FILE the\n"
               "library opens, or comes forward when Phorvex is already running.");
  GError* error = nullptr;
  if (!g_option_context_parse(options, &argc, &argv, &error)) {
    std::cerr << g_get_prgname() << ": " << error->message << "\nRun \u201c" << g_get_prgname()
              << " --help\u201d to see the options." << std::endl;
    std::exit(1);
  }
  g_option_context_free(options);
  if (version) {
    std::cout << context.product_name << " " << context.version << std::endl;
    std::exit(0);
  }
  CommandLine line;
  line.inspect = inspect;
  for (gchar** file = files; file && *file; ++file) line.files.emplace_back(*file);
  g_strfreev(files);
  return line;
}

// Each argument as a file URI, taken in this process (URIs as given, paths against its own
// working folder).
std::vector<std::string> file_uris(const std::vector<std::string>& arguments) {
  std::vector<std::string> uris;
  for (const std::string& argument : arguments) {
    GFile* file = g_file_new_for_commandline_arg(argument.c_str());
    char* uri = g_file_get_uri(file);
    uris.emplace_back(uri);
    g_free(uri);
    g_object_unref(file);
  }
  return uris;
}

// The answers of the calls still running reach the page before the process ends: they were
// asked to stop at their next item and answer within a bound; meanwhile, and then once more, the
// main loop's queue runs, where every answer is handed to its page.
void deliver_last_answers(Application* app) {
  const auto deadline = std::chrono::steady_clock::now() + kAnswersAtQuit;
  while (!app->calls.idle() && std::chrono::steady_clock::now() < deadline) {
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(5000);
  }
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

// Every way out of the process once the application exists: a long command stops at its next
// item and answers, the command thread is stopped, then the process leaves as above.
[[noreturn]] void end_process(Application* app, int code) {
  request_quit();
  deliver_last_answers(app);
  app->commands.stop();
  leave(code);
}

// A failed set-up: its reason on standard error and, with a display, in an error dialog; then the
// ordinary way out with status 1.
[[noreturn]] void start_up_failed(Application* app, const std::string& reason) {
  const std::string message = "Failed to setup app: " + reason;
  std::cerr << message << std::endl;
  if (gdk_display_get_default()) {
    GtkWidget* dialog = gtk_message_dialog_new(app->shell->front_window(), GTK_DIALOG_MODAL,
                                               GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE, "%s",
                                               message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), app->context.product_name.c_str());
    smoke_report("error-dialog " + message);
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
  }
  end_process(app, 1);
}

GVariant* uri_array(const std::vector<std::string>& uris) {
  std::vector<const char*> items;
  for (const std::string& uri : uris) items.push_back(uri.c_str());
  return g_variant_new_strv(items.data(), static_cast<gssize>(items.size()));
}

void on_startup(GApplication* gapp, gpointer data) {
  auto* app = static_cast<Application*>(data);
  app->shell = std::make_unique<GtkShell>(
      GTK_APPLICATION(gapp), app->context.assets, *app->context.window("main"),
      [app](std::string label, std::string name, std::string args, std::function<void(std::string)> reply,
            std::function<void(std::shared_ptr<AnswerStream>)> reply_stream) {
        // The call counts as running until it is answered, so the way out can wait for it.
        auto ticket = std::make_shared<CallsInFlight::Ticket>(app->calls.enter());
        auto answered = [reply = std::move(reply), ticket](std::string envelope) {
          reply(std::move(envelope));
          ticket->reset();
        };
        auto answered_stream = [reply_stream = std::move(reply_stream), ticket](std::shared_ptr<AnswerStream> envelope) {
          reply_stream(std::move(envelope));
          ticket->reset();
        };
        PageCall call{std::move(label), std::move(name), std::move(args), std::move(answered), std::move(answered_stream)};
        app->commands.post([app, call = std::move(call)]() mutable { app->bridge->handle(std::move(call)); });
      },
      [app]() -> std::optional<std::filesystem::path> {
        CatalogState* catalog = app->state.catalog();
        if (!catalog) return std::nullopt;
        return catalog->thumbnails_dir;
      });
  app->bridge = std::make_unique<PageBridge>(*app->shell, app->state, TaskRuntime::global());
  // The windows' class on X11 is the application id too, as the desktop entry's StartupWMClass
  // says (GTK would write it capitalised).
  gdk_set_program_class(app->context.identifier.c_str());
  if (!apply_default_window_icon(app->context.default_window_icon)) {
    std::cerr << "warning: the default window icon is not a " << app->context.default_window_icon.width
              << " x " << app->context.default_window_icon.height << " RGBA image" << std::endl;
  }

  for (const WindowConfig& window : app->context.windows) {
    if (!window.create_at_start) continue;
    app->shell->create_window(window.label, window.title, window.width, window.height,
                              window.min_width, window.min_height);
  }
  try {
    setup_app(*app->shell, app->state);
  } catch (const std::exception& e) {
    start_up_failed(app, e.what());
  }
  app->started = true;
  app->commands.open();
  if (!app->inspect_uris.empty()) {
    // Started by `--inspect` with no instance running: the files go the Services road once the
    // loop runs, after the main window is up.
    g_idle_add(
        [](gpointer data) -> gboolean {
          auto* app = static_cast<Application*>(data);
          g_action_group_activate_action(G_ACTION_GROUP(app->shell->application()),
                                         kInspectFilesAction, uri_array(app->inspect_uris));
          app->inspect_uris.clear();
          return G_SOURCE_REMOVE;
        },
        app);
  }
}

// Phorvex started again without files: the main window comes forward, opened again when the user
// had closed it (the Inspector can outlive it).
void on_activate(GApplication*, gpointer data) {
  auto* app = static_cast<Application*>(data);
  if (!app->started) return;
  app->shell->show_main_window();
}

void on_open(GApplication*, GFile** files, gint count, gchar*, gpointer data) {
  auto* app = static_cast<Application*>(data);
  if (!app->started) return;
  RunEvent event;
  event.kind = RunEvent::Kind::kOpenedUrls;
  for (gint i = 0; i < count; ++i) {
    char* uri = g_file_get_uri(files[i]);
    event.urls.emplace_back(uri);
    g_free(uri);
  }
  if (smoke_reporting()) {
    smoke_report("opened " + nlohmann::json(*opened_paths(event))
                                 .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  }
  on_run_event(*app->shell, app->state, event);
}

}  // namespace

void run(int argc, char** argv) {
  pthread_setname_np(pthread_self(), "main");
  // The context carries the whole embedded page; it is built once, on its own thread, and lives
  // until the process ends.
  auto* app = new Application{
      run_on_large_stack("app-context", [] { return run_context_creation(embedded_page_assets()); }),
      {}, {}, {}, {}};

  // The help text is written in the user's character set, as GTK would set it up later.
  std::setlocale(LC_ALL, "");
  CommandLine line = parse_command_line(argc, argv, app->context);

  // The desktop knows the windows by the application id, which also names the main desktop entry
  // (com.kestrane.app.desktop): on Wayland as the windows' app id, on X11 as their WM_CLASS.
  g_set_prgname(app->context.identifier.c_str());
  GtkApplication* gapp =
      gtk_application_new(app->context.identifier.c_str(), G_APPLICATION_HANDLES_OPEN);
  g_signal_connect(gapp, "startup", G_CALLBACK(on_startup), app);
  g_signal_connect(gapp, "activate", G_CALLBACK(on_activate), app);
  g_signal_connect(gapp, "open", G_CALLBACK(on_open), app);
  for (int signal : kQuitSignals) g_unix_signal_add(signal, quit_on_signal, gapp);
  // Registering runs "startup" when this process becomes the instance, so the files are kept first.
  if (line.inspect) app->inspect_uris = file_uris(line.files);
  GError* error = nullptr;
  if (!g_application_register(G_APPLICATION(gapp), nullptr, &error)) {
    std::cerr << "error while building the application: " << error->message << std::endl;
    abort_process();
  }
  if (line.inspect && g_application_get_is_remote(G_APPLICATION(gapp))) {
    // Hand the files to the running instance's Inspector (not also "open") and leave.
    g_action_group_activate_action(G_ACTION_GROUP(gapp), kInspectFilesAction,
                                   uri_array(app->inspect_uris));
    if (GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(gapp))) {
      g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    }
    end_process(app, 0);
  }
  // The files to open go to the application's own parser after "--", so a name that begins with
  // "-" stays a file.
  std::vector<char*> arguments{argv[0]};
  if (!line.inspect && !line.files.empty()) {
    arguments.push_back(const_cast<char*>("--"));
    for (std::string& file : line.files) arguments.push_back(file.data());
  }
  arguments.push_back(nullptr);
  int status = g_application_run(G_APPLICATION(gapp), static_cast<int>(arguments.size() - 1),
                                 arguments.data());
  // No loop takes the signals any more: while the last commands finish, one ends the process.
  for (int signal : kQuitSignals) std::signal(signal, SIG_DFL);
  end_process(app, app->shell ? app->shell->requested_exit_code().value_or(status) : status);
}

}  // namespace phorvex
