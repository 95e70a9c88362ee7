#include "app/platform/gtk/gtk_shell.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "app/platform/gtk/gtk_menu.h"
#include "app/platform/gtk/page_schemes.h"
#include "app/platform/gtk/smoke_report.h"
#include "app/platform/gtk/web_window.h"

namespace phorvex {

namespace {

constexpr const char* kPageUrl = "app://localhost/index.html";

// Runs at the start of every document of the window. WebKit can report a load finished while the
// page's module script has still to run, so the events sent from then on are kept here, in order,
// until the page's transport takes over `__phorvexEvent` and delivers them.
std::string page_globals_script(const std::string& label) {
  nlohmann::ordered_json globals = {{"transport", "webview"}, {"label", label}};
  return "window.__PHORVEX__ = Object.freeze(" + globals.dump() + ");"
         "window.__phorvexEarlyEvents = [];"
         "window.__phorvexEvent = (name, payload) => {"
         " if (window.__phorvexEarlyEvents) window.__phorvexEarlyEvents.push([name, payload]); };";
}
std::string js_string_property(JSCValue* object, const char* name) {
  JSCValue* value = jsc_value_object_get_property(object, name);
  std::string text;
  if (jsc_value_is_string(value)) {
    char* chars = jsc_value_to_string(value);
    if (chars) text = chars;  // none when the conversion threw
    g_free(chars);
  }
  g_object_unref(value);
  return text;
}

std::string js_json_property(JSCValue* object, const char* name) {
  JSCValue* value = jsc_value_object_get_property(object, name);
  std::string text = "{}";
  if (!jsc_value_is_undefined(value) && !jsc_value_is_null(value)) {
    char* json = jsc_value_to_json(value, 0);
    if (json) text = json;
    g_free(json);
  }
  g_object_unref(value);
  return text;
}

// Answers a page call with its reply text (an envelope, or where to fetch a large one). The text
// goes back as the reply's error message, a plain string the page's transport reads from the
// rejection: a JavaScript value would have to be made in the context of the incoming message, which
// WebKit may replace once the handler has returned, and an answer can come minutes later (a
// dialog left open, a long import). So no JavaScript value is made or kept for a reply.
void send_reply(WebKitScriptMessageReply* reply, const std::string& text) {
  webkit_script_message_reply_return_error_message(reply, text.c_str());
}

}  // namespace

void post_to_main(std::function<void()> work) {
  auto* job = new std::function<void()>(std::move(work));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      job, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

GtkShell::GtkShell(GtkApplication* app, const EmbeddedAssetTable& page,
                   const WindowConfig& main_window, CallHandler calls, ThumbnailsDir thumbnails)
    : app_(app),
      main_window_(main_window),
      calls_(std::move(calls)),
      main_thread_(std::this_thread::get_id()) {
  register_page_schemes(webkit_web_context_get_default(), page, answers_, std::move(thumbnails));
  install_menu_actions(app_, this);
}

GtkShell::~GtkShell() {
  if (menu_model_) g_object_unref(menu_model_);
}

// ---- windows ---------------------------------------------------------------------------------

bool GtkShell::on_main_thread() { return std::this_thread::get_id() == main_thread_; }

GtkShell::WebWindow* GtkShell::find(const std::string& label) {
  for (auto& window : windows_) {
    if (window->label == label) return window.get();
  }
  return nullptr;
}

std::vector<std::string> GtkShell::window_labels() {
  std::lock_guard<std::mutex> lock(mutex_);
  return labels_;
}

std::optional<std::string> GtkShell::focused_window_label() {
  std::lock_guard<std::mutex> lock(mutex_);
  return focused_;
}

std::string GtkShell::focused_or_main() {
  for (auto& window : windows_) {
    if (gtk_window_has_toplevel_focus(GTK_WINDOW(window->window))) return window->label;
  }
  return "main";
}

GtkWindow* GtkShell::front_window() {
  WebWindow* window = find(focused_or_main());
  if (window) return GTK_WINDOW(window->window);
  GtkWindow* active = gtk_application_get_active_window(app_);
  return active;
}

WebKitWebView* GtkShell::front_web_view() {
  GtkWindow* front = front_window();
  for (auto& window : windows_) {
    if (GTK_WINDOW(window->window) == front) return window->view;
  }
  return nullptr;
}

std::optional<std::string> GtkShell::create_window(const std::string& label, const std::string& title,
                                                   int width, int height, int min_width,
                                                   int min_height) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (std::find(labels_.begin(), labels_.end(), label) != labels_.end()) {
      return "a window with label `" + label + "` already exists";
    }
    labels_.push_back(label);  // reserved: a second request for the label fails
  }
  if (on_main_thread()) {
    if (!make_window(label, title, width, height, min_width, min_height)) {
      return "the window `" + label + "` could not be created";
    }
    return std::nullopt;
  }
  post_to_main([=, this] { make_window(label, title, width, height, min_width, min_height); });
  return std::nullopt;
}

void GtkShell::show_main_window() {
  const WindowConfig& w = main_window_;
  // Fails harmlessly when the window exists (or is being made): then it is only brought forward.
  create_window(w.label, w.title, w.width, w.height, w.min_width, w.min_height);
  bring_forward(w.label);
}

bool GtkShell::make_window(const std::string& label, const std::string& title, int width,
                           int height, int min_width, int min_height) {
  auto owned = std::make_unique<WebWindow>();
  WebWindow* window = owned.get();
  window->shell = this;
  window->label = label;

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "phorvex", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::phorvex",
                   G_CALLBACK(on_script_message), window);
  std::string globals = page_globals_script(label);
  WebKitUserScript* script = webkit_user_script_new(
      globals.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  if (auto probe = smoke_script()) {
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "phorvexSmoke",
                                                                           nullptr);
    g_signal_connect(content, "script-message-with-reply-received::phorvexSmoke",
                     G_CALLBACK(on_smoke_message), window);
    WebKitUserScript* smoke = webkit_user_script_new(
        probe->c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, smoke);
    webkit_user_script_unref(smoke);
  }

  window->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context",
                                              webkit_web_context_get_default(),
                                              "user-content-manager", content, nullptr));
  window->content = content;  // our reference, released when the window goes
  g_signal_connect(window->view, "decide-policy", G_CALLBACK(on_decide_policy), window);
  g_signal_connect(window->view, "load-changed", G_CALLBACK(on_load_changed), window);
  g_signal_connect(window->view, "context-menu", G_CALLBACK(on_context_menu), window);

  window->window = gtk_application_window_new(app_);
  gtk_window_set_title(GTK_WINDOW(window->window), title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window->window), width, height);
  GdkGeometry geometry{};
  geometry.min_width = min_width;
  geometry.min_height = min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window->window), nullptr, &geometry, GDK_HINT_MIN_SIZE);
  // The window carries its own menu bar widget so that a menu bar set after the window exists
  // shows up too.
  gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window->window), FALSE);
  window->box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_add(GTK_CONTAINER(window->window), window->box);
  gtk_box_pack_end(GTK_BOX(window->box), GTK_WIDGET(window->view), TRUE, TRUE, 0);
  attach_menu_bar(window);
  g_signal_connect(window->window, "notify::is-active", G_CALLBACK(on_is_active), window);
  g_signal_connect(window->window, "destroy", G_CALLBACK(on_destroy), window);
  g_signal_connect(window->window, "drag-data-get", G_CALLBACK(on_drag_data_get), window);
  g_signal_connect(window->view, "notify::title", G_CALLBACK(on_title_changed), window);

  windows_.push_back(std::move(owned));
  webkit_web_view_load_uri(window->view, kPageUrl);
  gtk_widget_show_all(window->window);
  gtk_window_present(GTK_WINDOW(window->window));
  smoke_report("window " + label);
  return true;
}

void GtkShell::forget_window(WebWindow* window) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    labels_.erase(std::remove(labels_.begin(), labels_.end(), window->label), labels_.end());
    if (focused_ == window->label) focused_.reset();
  }
  windows_.erase(std::remove_if(windows_.begin(), windows_.end(),
                                [window](const auto& w) { return w.get() == window; }),
                 windows_.end());
}

void GtkShell::on_focus_changed(WebWindow* window) {
  bool active = gtk_window_is_active(GTK_WINDOW(window->window));
  std::lock_guard<std::mutex> lock(mutex_);
  if (active) {
    focused_ = window->label;
  } else if (focused_ == window->label) {
    focused_.reset();
  }
}

void GtkShell::on_is_active(GObject*, GParamSpec*, gpointer data) {
  auto* window = static_cast<WebWindow*>(data);
  window->shell->on_focus_changed(window);
}

// The window's title follows its page's document title (an empty title keeps the current one).
void GtkShell::on_title_changed(GObject*, GParamSpec*, gpointer data) {
  auto* window = static_cast<WebWindow*>(data);
  const char* title = webkit_web_view_get_title(window->view);
  if (title && *title) {
    gtk_window_set_title(GTK_WINDOW(window->window), title);
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(window->window), &width, &height);
    smoke_report("title " + window->label + " " + std::to_string(width) + "x" +
                 std::to_string(height) + " " + title);
  }
}

// The web view and its content manager may outlive the window for a while (WebKit keeps its own
// references): nothing of theirs may call back into the WebWindow freed here.
void GtkShell::on_destroy(GtkWidget*, gpointer data) {
  auto* window = static_cast<WebWindow*>(data);
  g_signal_handlers_disconnect_by_data(window->window, window);
  g_signal_handlers_disconnect_by_data(window->view, window);
  g_signal_handlers_disconnect_by_data(window->content, window);
  webkit_user_content_manager_unregister_script_message_handler(window->content, "phorvex");
  if (smoke_script()) {
    webkit_user_content_manager_unregister_script_message_handler(window->content, "phorvexSmoke");
  }
  g_object_unref(window->content);
  window->shell->forget_window(window);
}

void GtkShell::bring_forward(const std::string& label) {
  post_to_main([this, label] {
    WebWindow* window = find(label);
    if (!window) return;
    gtk_window_deiconify(GTK_WINDOW(window->window));
    gtk_widget_show(window->window);
    gtk_window_present(GTK_WINDOW(window->window));
  });
}
// ---- page calls ------------------------------------------------------------------------------

gboolean GtkShell::on_script_message(WebKitUserContentManager*, JSCValue* message,
                                     WebKitScriptMessageReply* reply, gpointer data) {
  auto* window = static_cast<WebWindow*>(data);
  window->shell->on_page_call(window, message, reply);
  return TRUE;
}

void GtkShell::on_page_call(WebWindow* window, JSCValue* message, WebKitScriptMessageReply* reply) {
  if (!jsc_value_is_object(message)) {
    send_reply(reply, R"({"err":"A call needs a name"})");
    return;
  }
  std::string name = js_string_property(message, "name");
  std::string args = js_json_property(message, "args");
  if (name.empty()) {
    send_reply(reply, R"({"err":"A call needs a name"})");
    return;
  }

  // Only the reply handle outlives this handler; it is answered and released on the main thread.
  auto* pending = webkit_script_message_reply_ref(reply);
  auto answered = std::make_shared<std::atomic<bool>>(false);
  auto deliver = [pending](std::string envelope) {
    post_to_main([pending, envelope = std::move(envelope)] {
      send_reply(pending, envelope);
      webkit_script_message_reply_unref(pending);
    });
  };
  std::string reported = smoke_reporting() ? name : std::string();
  auto answer = [deliver, answered, answers = &answers_, reported, label = window->label](std::string envelope) {
    if (answered->exchange(true)) return;
    if (!reported.empty()) smoke_report_answer_ready(label, reported, envelope.size());
    // A large answer is fetched by the page from the app: scheme and parsed while it arrives.
    if (envelope.size() >= AnswerStore::kFetchedAnswerBytes) envelope = answers->keep(std::move(envelope));
    deliver(std::move(envelope));
  };
  // A long answer still being written: the page starts fetching it at once.
  auto answer_stream = [deliver, answered, answers = &answers_, reported,
                        label = window->label](std::shared_ptr<AnswerStream> envelope) {
    if (answered->exchange(true)) return;
    if (!reported.empty()) smoke_report_answer_ready(label, reported, 0);
    deliver(answers->keep(std::move(envelope)));
  };
  calls_(window->label, std::move(name), std::move(args), std::move(answer), std::move(answer_stream));
}

gboolean GtkShell::on_smoke_message(WebKitUserContentManager*, JSCValue* message,
                                    WebKitScriptMessageReply*, gpointer data) {
  auto* window = static_cast<WebWindow*>(data);
  char* text = jsc_value_to_string(message);
  smoke_report(window->label + " " + (text ? text : ""));
  g_free(text);
  return TRUE;  // unanswered: WebKit resolves the probe's message with undefined
}
bool GtkShell::run_on_main(std::function<void()> work) {
  post_to_main(std::move(work));
  return true;
}
void GtkShell::exit(int code) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    exit_code_ = code;
  }
  post_to_main([this] { g_application_quit(G_APPLICATION(app_)); });
}

std::optional<int> GtkShell::requested_exit_code() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return exit_code_;
}

}  // namespace phorvex
