// Shell: the desktop shell as the application's own modules see it (windows, events to pages,
// menu bar, dialogs, the opener, the Services provider stand-in, drag-out, main-thread posting).
// app/src talks to the desktop only through this interface; GtkShell (app/platform/gtk) is the
// real one, FakeShell records calls for tests and the test server.
// Thread-safety: every method may be called from any thread unless its comment says otherwise;
// implementations post GUI work to the main thread themselves and never block on it while the
// caller could hold a lock.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace phorvex {

// One entry of the menu bar: an own item (with id), a standard item (role), a separator or a
// submenu.
struct MenuItem {
  enum class Kind { kOwn, kStandard, kSeparator, kSubmenu };
  Kind kind = Kind::kOwn;
  std::string id;           // own items: the id handed to the menu handler
  std::string label;        // own items and submenus
  std::string accelerator;  // "CmdOrCtrl+O" style, empty for none
  std::string role;         // standard items: "about", "quit", "close_window", "undo", ...
  std::vector<MenuItem> children;  // submenus
};

struct MenuBar {
  std::vector<MenuItem> menus;  // each a kSubmenu
  std::string help_menu;        // label of the submenu set as the Help menu
};

struct DialogFilter {
  std::string name;
  std::vector<std::string> extensions;
};

struct OpenDialogOptions {
  bool directory = false;
  bool multiple = false;
  std::string title;
  std::string default_path;
  std::vector<DialogFilter> filters;
};

struct SaveDialogOptions {
  std::string title;
  std::string default_path;
  std::vector<DialogFilter> filters;
};

// A message dialog: one OK button, or for a confirmation OK and Cancel.
struct MessageDialogOptions {
  bool confirm = false;
  std::string title;
  std::string message;
};

class Shell {
 public:
  virtual ~Shell() = default;

  // Events to pages: `payload_json` is the serialised JSON payload ("null" for none).
  virtual void emit_all(const std::string& event, const std::string& payload_json) = 0;
  virtual void emit_to(const std::string& label, const std::string& event,
                       const std::string& payload_json) = 0;
  // To the first window that has keyboard focus, else to window "main".
  virtual void emit_focused(const std::string& event, const std::string& payload_json) = 0;

  // Windows.
  virtual std::vector<std::string> window_labels() = 0;
  virtual std::optional<std::string> focused_window_label() = 0;
  // Unminimise, show, focus; failures ignored.
  virtual void bring_forward(const std::string& label) = 0;
  // Creates a window showing the page with the given label (e.g. "inspector"); the shell's error
  // text on failure (a window with that label exists already), else nothing.
  virtual std::optional<std::string> create_window(const std::string& label, const std::string& title, int width,
                             int height, int min_width, int min_height) = 0;
  // Brings window "main" forward, first opening it again as configured at start when the user
  // closed it. Events sent to it right after reach its page once the page has loaded.
  virtual void show_main_window() = 0;

  // Start-up hooks used by the set-up step (main thread).
  virtual bool on_main_thread() = 0;
  virtual void set_menu_bar(const MenuBar& menu) = 0;
  virtual void set_menu_handler(std::function<void(const std::string& id)> handler) = 0;
  // Desktop stand-in of the Services provider: registration once per process, then installing one
  // provider instance that hands the file URIs of each request, in order, to `inspect`.
  virtual void register_service_provider() = 0;
  virtual void install_service_provider(std::function<void(std::vector<std::string> uris)> inspect) = 0;

  // Runs `work` on the main thread; false when it cannot be queued.
  virtual bool run_on_main(std::function<void()> work) = 0;

  // Dialogs: non-blocking; `done` runs once with the chosen paths or nullopt when cancelled.
  virtual void open_dialog(const OpenDialogOptions& options,
                           std::function<void(std::optional<std::vector<std::string>>)> done) = 0;
  virtual void save_dialog(const SaveDialogOptions& options,
                           std::function<void(std::optional<std::string>)> done) = 0;
  // `done` runs once: true for OK, false when cancelled or closed.
  virtual void message_dialog(const MessageDialogOptions& options, std::function<void(bool)> done) = 0;
  // The desktop's application chooser: `done` runs once with the chosen application's .desktop
  // file path, or nullopt when cancelled or when the choice has no .desktop file.
  virtual void choose_application(std::function<void(std::optional<std::string>)> done) = 0;

  // Opener. The caller has already checked the URL scheme; these return an error text or nothing.
  virtual std::optional<std::string> open_url(const std::string& url) = 0;
  virtual std::optional<std::string> open_path_with(const std::string& path,
                                                    const std::string& app) = 0;
  virtual std::optional<std::string> reveal_path(const std::string& path) = 0;

  // Drag-out of files from `label`'s window with a PNG drag image; an error text or nothing.
  // Main thread only.
  virtual std::optional<std::string> start_drag(const std::string& label,
                                                const std::vector<std::string>& paths,
                                                const std::vector<unsigned char>& png) = 0;

  virtual void exit(int code) = 0;
};

}  // namespace phorvex
