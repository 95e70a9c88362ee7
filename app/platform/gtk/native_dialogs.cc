/*
 * Builds the GTK dialogs, shows them and returns at once; the outcome comes later with the
 * "response" signal, whose handler calls `done`. The open and save dialogs set up a file chooser
 * with filters and a default path, then share run_dialog, which keeps the callback until the
 * response. The application chooser and the message dialog are ordinary widgets, so their handlers
 * destroy them instead of dropping a reference.
 */
#include "app/platform/gtk/native_dialogs.h"

#include <gio/gdesktopappinfo.h>

#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace phorvex {

namespace {

// "*.[gG][pP][xX]": file choosers match patterns case-sensitively.
std::string any_case_pattern(const std::string& extension) {
  std::string pattern = "*.";
  for (char c : extension) {
    // Plain ASCII arithmetic, independent of the locale. For "mp3", m and p become [mM] and [pP]
    // while 3 has no other case and stays, giving *.[mM][pP]3. Bytes outside A-Z and a-z are
    // copied unchanged.
    char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    if (lower == upper) {
      pattern += c;
    } else {
      pattern += std::string("[") + lower + upper + "]";
    }
  }
  return pattern;
}

void add_filters(GtkFileChooser* chooser, const std::vector<DialogFilter>& filters) {
  for (const DialogFilter& filter : filters) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
    for (const std::string& extension : filter.extensions) {
      // The extension "*" bypasses the case expansion, which would turn it into "*.*" and miss
      // names without a dot.
      gtk_file_filter_add_pattern(gtk_filter,
                                  extension == "*" ? "*" : any_case_pattern(extension).c_str());
    }
    gtk_file_chooser_add_filter(chooser, gtk_filter);  // takes the floating reference
  }
}

// A default path that is a folder opens there; otherwise its folder opens and, when asked, its
// name is proposed.
void apply_default_path(GtkFileChooser* chooser, const std::string& default_path, bool propose_name) {
  if (default_path.empty()) return;
  // With an error code, is_directory answers false for a missing or unreachable path instead of
  // throwing.
  std::error_code ec;
  fs::path path(default_path);
  if (fs::is_directory(path, ec)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
    return;
  }
  // For the file "/data/ride.gpx" this opens /data, and the save dialog proposes ride.gpx. A bare
  // "ride.gpx" has no parent, so only the name is used.
  if (path.has_parent_path() && fs::is_directory(path.parent_path(), ec)) {
    gtk_file_chooser_set_current_folder(chooser, path.parent_path().c_str());
  }
  if (propose_name && path.has_filename()) {
    gtk_file_chooser_set_current_name(chooser, path.filename().c_str());
  }
}

// Takes over the caller's reference to the dialog and drops it in the response handler, after
// `done` has read the selection from the chooser. State belongs to the signal closure, whose
// destroy notify deletes it when the handler goes away with the dialog.
template <typename Done>
void run_dialog(GtkFileChooserNative* dialog, Done done) {
  struct State {
    Done done;
  };
  auto* state = new State{std::move(done)};
  g_signal_connect_data(
      dialog, "response",
      G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
        auto* state = static_cast<State*>(data);
        state->done(GTK_FILE_CHOOSER(dialog), response == GTK_RESPONSE_ACCEPT);
        g_object_unref(dialog);
      }),
      state, [](gpointer data, GClosure*) { delete static_cast<State*>(data); }, GConnectFlags(0));
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace

void show_open_dialog(GtkWindow* parent, const OpenDialogOptions& options,
                      std::function<void(std::optional<std::vector<std::string>>)> done) {
  GtkFileChooserAction action =
      options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
  const char* title = options.title.empty() ? (options.directory ? "Choose a Folder" : "Open")
                                            : options.title.c_str();
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(title, parent, action, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, options.multiple);
  // Results are passed on as file paths, so places without a local path are kept out.
  gtk_file_chooser_set_local_only(chooser, TRUE);
  if (!options.directory) add_filters(chooser, options.filters);
  apply_default_path(chooser, options.default_path, false);
  run_dialog(dialog, [done = std::move(done)](GtkFileChooser* chooser, bool accepted) {
    if (!accepted) return done(std::nullopt);
    std::vector<std::string> paths;
    // The list and its strings belong to the caller: each name is copied and freed, then the nodes
    // are freed.
    GSList* files = gtk_file_chooser_get_filenames(chooser);
    for (GSList* it = files; it; it = it->next) {
      paths.emplace_back(static_cast<char*>(it->data));
      g_free(it->data);
    }
    g_slist_free(files);
    // An accepted dialog without a usable path is reported like a cancelled one, so `done` never
    // gets an empty list.
    if (paths.empty()) return done(std::nullopt);
    done(std::move(paths));
  });
}

void show_application_chooser(GtkWindow* parent,
                              std::function<void(std::optional<std::string>)> done) {
  GtkWidget* dialog =
      gtk_app_chooser_dialog_new_for_content_type(parent, GTK_DIALOG_MODAL, "image/jpeg");
  GtkWidget* widget = gtk_app_chooser_dialog_get_widget(GTK_APP_CHOOSER_DIALOG(dialog));
  gtk_app_chooser_widget_set_show_all(GTK_APP_CHOOSER_WIDGET(widget), TRUE);
  using Done = std::function<void(std::optional<std::string>)>;
  // The unique_ptr takes over the callback allocated at connect time and frees it when the handler
  // ends. The dialog is destroyed before the callback runs, so the path has to be copied out
  // first.
  auto on_response = +[](GtkDialog* chooser, gint response, gpointer data) {
    std::unique_ptr<Done> done(static_cast<Done*>(data));
    std::optional<std::string> path;
    if (response == GTK_RESPONSE_OK) {
      if (GAppInfo* info = gtk_app_chooser_get_app_info(GTK_APP_CHOOSER(chooser))) {
        if (G_IS_DESKTOP_APP_INFO(info)) {
          // The file name belongs to `info` and is copied before that reference is released. An
          // application that is not a desktop entry leaves the path empty.
          if (const char* file = g_desktop_app_info_get_filename(G_DESKTOP_APP_INFO(info))) {
            path = file;
          }
        }
        g_object_unref(info);
      }
    }
    gtk_widget_destroy(GTK_WIDGET(chooser));
    (*done)(std::move(path));
  };
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), new Done(std::move(done)));
  gtk_widget_show(dialog);
}

void show_save_dialog(GtkWindow* parent, const SaveDialogOptions& options,
                      std::function<void(std::optional<std::string>)> done) {
  const char* title = options.title.empty() ? "Save" : options.title.c_str();
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(title, parent, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  // GTK itself asks about an existing file, so an accepted name has already been confirmed for
  // overwriting.
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  add_filters(chooser, options.filters);
  apply_default_path(chooser, options.default_path, true);
  run_dialog(dialog, [done = std::move(done)](GtkFileChooser* chooser, bool accepted) {
    // Null covers both a cancelled dialog and a choice without a local path.
    char* file = accepted ? gtk_file_chooser_get_filename(chooser) : nullptr;
    if (!file) return done(std::nullopt);
    std::string path(file);
    g_free(file);
    done(std::move(path));
  });
}

void show_message_dialog(GtkWindow* parent, const MessageDialogOptions& options,
                         std::function<void(bool)> done) {
  // The text goes through "%s" so that a percent sign in it is not read as a format. Without a
  // title the message takes the main line; with both, it goes below as secondary text.
  GtkWidget* dialog = gtk_message_dialog_new(
      parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      options.confirm ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
      options.confirm ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s",
      options.title.empty() ? options.message.c_str() : options.title.c_str());
  if (!options.title.empty() && !options.message.empty()) {
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", options.message.c_str());
  }
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  struct State {
    std::function<void(bool)> done;
  };
  auto* state = new State{std::move(done)};
  g_signal_connect_data(
      dialog, "response",
      G_CALLBACK(+[](GtkDialog* dialog, gint response, gpointer data) {
        // Cancel, Escape and closing the window arrive as other response codes and so give false.
        static_cast<State*>(data)->done(response == GTK_RESPONSE_OK);
        gtk_widget_destroy(GTK_WIDGET(dialog));
      }),
      state, [](gpointer data, GClosure*) { delete static_cast<State*>(data); }, GConnectFlags(0));
  gtk_widget_show(dialog);
}

}  // namespace phorvex
