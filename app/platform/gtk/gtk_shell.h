// GtkShell: the Shell on GTK 3 and WebKitGTK. One GtkApplicationWindow with one web view per
// label; the page reaches native code through the "phorvex" script message handler with reply and
// receives events through window.__phorvexEvent. Calls from the page are handed to the call
// handler (which moves them off the main thread); replies and events are posted back to the main
// thread. Windows, menus, dialogs and drags are touched on the main thread only.
// Thread-safety: the Shell methods may be called from any thread (they post GUI work to the main
// thread and never wait for it); the methods below marked "main thread" may not.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "app/context/app_context.h"
#include "app/context/embedded_asset_table.h"
#include "app/platform/answer_store.h"
#include "app/platform/shell.h"

namespace phorvex {

// The application action behind "Inspect in Phorvex": a string array of file URIs.
inline constexpr const char* kInspectFilesAction = "inspect-files";

class GtkShell : public Shell {
 public:
  // One page call: the calling window's label (as the shell knows it), the name, the arguments as
  // JSON text, and the two functions that answer it, callable from any thread, one of them once:
  // with the envelope text, or with a long envelope as a stream while it is written.
  using CallHandler = std::function<void(std::string label, std::string name, std::string args_json,
                                         std::function<void(std::string envelope)> reply,
                                         std::function<void(std::shared_ptr<AnswerStream> envelope)> reply_stream)>;
  using ThumbnailsDir = std::function<std::optional<std::filesystem::path>()>;

  // Main thread, after GTK is initialised (the application's "startup"). `page` is served on the
  // app: scheme and must outlive the shell.
  // `main_window` is how window "main" is made, at start and when it is opened again.
  GtkShell(GtkApplication* app, const EmbeddedAssetTable& page, const WindowConfig& main_window,
           CallHandler calls, ThumbnailsDir thumbnails);
  ~GtkShell() override;

  void emit_all(const std::string& event, const std::string& payload_json) override;
  void emit_to(const std::string& label, const std::string& event,
               const std::string& payload_json) override;
  void emit_focused(const std::string& event, const std::string& payload_json) override;

  std::vector<std::string> window_labels() override;
  std::optional<std::string> focused_window_label() override;
  void bring_forward(const std::string& label) override;
  std::optional<std::string> create_window(const std::string& label, const std::string& title, int width, int height,
                     int min_width, int min_height) override;
  void show_main_window() override;

  bool on_main_thread() override;
  void set_menu_bar(const MenuBar& menu) override;
  void set_menu_handler(std::function<void(const std::string& id)> handler) override;
  void register_service_provider() override;
  void install_service_provider(std::function<void(std::vector<std::string> paths)> inspect) override;
  bool run_on_main(std::function<void()> work) override;

  void open_dialog(const OpenDialogOptions& options,
                   std::function<void(std::optional<std::vector<std::string>>)> done) override;
  void choose_application(std::function<void(std::optional<std::string>)> done) override;
  void save_dialog(const SaveDialogOptions& options,
                   std::function<void(std::optional<std::string>)> done) override;
  void message_dialog(const MessageDialogOptions& options, std::function<void(bool)> done) override;

  std::optional<std::string> open_url(const std::string& url) override;
  std::optional<std::string> open_path_with(const std::string& path, const std::string& app) override;
  std::optional<std::string> reveal_path(const std::string& path) override;
  std::optional<std::string> start_drag(const std::string& label,
                                        const std::vector<std::string>& paths,
                                        const std::vector<unsigned char>& png) override;
  void exit(int code) override;

  GtkApplication* application() const { return app_; }
  // The code asked for with `exit`, or nullopt when the loop ended on its own.
  std::optional<int> requested_exit_code() const;

  // Main thread: the window with keyboard focus, else the active one, else "main" (nullptr when
  // none exists). Used for dialogs and the standard menu items.
  GtkWindow* front_window();
  WebKitWebView* front_web_view();
  // Main thread: an own menu item was chosen; hands its id to the registered menu handler.
  void menu_chosen(const std::string& id);

  struct WebWindow;  // one labelled window and its web view (main thread only)

 private:
  bool make_window(const std::string& label, const std::string& title, int width, int height,
                   int min_width, int min_height);
  void forget_window(WebWindow* window);
  void attach_menu_bar(WebWindow* window);
  void on_focus_changed(WebWindow* window);
  void on_page_call(WebWindow* window, JSCValue* message, WebKitScriptMessageReply* reply);
  // Runs an event's script in the window's page, or keeps it until the page has loaded.
  void evaluate_event(WebWindow* window, const std::string& script);
  void page_loaded(WebWindow* window);
  WebWindow* find(const std::string& label);
  std::string focused_or_main();

  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* message,
                                    WebKitScriptMessageReply* reply, gpointer data);
  static gboolean on_smoke_message(WebKitUserContentManager*, JSCValue* message,
                                   WebKitScriptMessageReply* reply, gpointer data);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer data);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data);
  static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                                  WebKitHitTestResult* hit, gpointer data);
  static void on_is_active(GObject*, GParamSpec*, gpointer data);
  static void on_destroy(GtkWidget*, gpointer data);
  static void on_title_changed(GObject*, GParamSpec*, gpointer data);
  static void on_inspect_files(GSimpleAction*, GVariant* parameter, gpointer data);
  static void on_drag_data_get(GtkWidget*, GdkDragContext*, GtkSelectionData* selection, guint,
                               guint, gpointer data);

  GtkApplication* app_;
  WindowConfig main_window_;
  CallHandler calls_;
  std::thread::id main_thread_;
  AnswerStore answers_;  // large answers the page fetches from the app: scheme

  std::vector<std::unique_ptr<WebWindow>> windows_;  // main thread only, in creation order
  GMenuModel* menu_model_ = nullptr;                  // main thread only

  mutable std::mutex mutex_;  // guards the fields below (never held while calling out)
  std::vector<std::string> labels_;  // windows that exist or are being created
  std::optional<std::string> focused_;
  std::function<void(const std::string&)> menu_handler_;
  std::function<void(std::vector<std::string>)> service_provider_;
  std::optional<int> exit_code_;
};

}  // namespace phorvex
