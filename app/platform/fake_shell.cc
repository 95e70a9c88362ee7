/*
 * Plays the desktop shell in memory: requests become log lines, while windows, focus, menu and
 * handlers are plain fields that a test sets and reads back. Emitted events are logged, stored and
 * then passed to the sink; dialogs take their answers from one queue and finish before they
 * return. One non-recursive mutex guards all the fields. record() and take_dialog_answer() lock it
 * themselves, so they must be called with it free, and callbacks run unlocked so that they may
 * call the shell again.
 */
#include "app/platform/fake_shell.h"

#include <algorithm>

namespace phorvex {

namespace {

std::string join(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ' ';
    out += items[i];
  }
  return out;
}

}  // namespace

FakeShell::FakeShell() = default;

void FakeShell::record(std::string line) {
  std::lock_guard<std::mutex> lock(mutex_);
  log_.push_back(std::move(line));
}

// Stores the event before calling the sink, so a sink that reads events() finds it there. The sink
// is copied under the lock and called after it, since calling it while locked would deadlock as
// soon as it used the shell.
void FakeShell::deliver(Event event) {
  std::function<void(const Event&)> sink;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(event);
    sink = sink_;
  }
  if (sink) sink(event);
}

void FakeShell::emit_all(const std::string& event, const std::string& payload_json) {
  record("emit_all " + event + " " + payload_json);
  deliver({"*", event, payload_json});
}

void FakeShell::emit_to(const std::string& label, const std::string& event,
                        const std::string& payload_json) {
  record("emit_to " + label + " " + event + " " + payload_json);
  deliver({label, event, payload_json});
}

void FakeShell::emit_focused(const std::string& event, const std::string& payload_json) {
  std::string target;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // With no focused window the event goes to "main", whether or not that window is open.
    target = focused_.value_or("main");
  }
  record("emit_focused " + target + " " + event + " " + payload_json);
  deliver({target, event, payload_json});
}

std::vector<std::string> FakeShell::window_labels() {
  std::lock_guard<std::mutex> lock(mutex_);
  return windows_;
}

std::optional<std::string> FakeShell::focused_window_label() {
  std::lock_guard<std::mutex> lock(mutex_);
  return focused_;
}

// Only logged: the focused label stays as set_focused() left it.
void FakeShell::bring_forward(const std::string& label) { record("bring_forward " + label); }

void FakeShell::show_main_window() {
  record("show_main_window");
  std::lock_guard<std::mutex> lock(mutex_);
  if (std::find(windows_.begin(), windows_.end(), "main") == windows_.end()) windows_.push_back("main");
}

// The request is logged even when it is refused. Answers nullopt on success or the error text for
// a label already open; the minimum sizes are ignored. A window "w" titled "T" logs "create_window
// w T 800x600".
std::optional<std::string> FakeShell::create_window(const std::string& label, const std::string& title,
                                                    int width, int height, int, int) {
  record("create_window " + label + " " + title + " " + std::to_string(width) + "x" +
         std::to_string(height));
  std::lock_guard<std::mutex> lock(mutex_);
  if (std::find(windows_.begin(), windows_.end(), label) != windows_.end()) {
    return "a window with label `" + label + "` already exists";
  }
  windows_.push_back(label);
  return std::nullopt;
}

// An unknown label is logged and changes nothing else. The focused label isn't cleared here.
void FakeShell::close_window(const std::string& label) {
  record("close_window " + label);
  std::lock_guard<std::mutex> lock(mutex_);
  windows_.erase(std::remove(windows_.begin(), windows_.end(), label), windows_.end());
}

bool FakeShell::on_main_thread() {
  std::lock_guard<std::mutex> lock(mutex_);
  return on_main_;
}

void FakeShell::set_menu_bar(const MenuBar& menu) {
  record("set_menu_bar");
  std::lock_guard<std::mutex> lock(mutex_);
  menu_ = menu;
}

void FakeShell::set_menu_handler(std::function<void(const std::string& id)> handler) {
  record("set_menu_handler");
  std::lock_guard<std::mutex> lock(mutex_);
  menu_handler_ = std::move(handler);
}

void FakeShell::register_service_provider() {
  bool first;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Read and set under one lock, so of several concurrent callers just one logs the line without
    // "(again)".
    first = !provider_registered_;
    provider_registered_ = true;
  }
  record(first ? "register_service_provider" : "register_service_provider (again)");
}

void FakeShell::install_service_provider(std::function<void(std::vector<std::string>)> inspect) {
  record("install_service_provider");
  std::lock_guard<std::mutex> lock(mutex_);
  provider_ = std::move(inspect);
}

// Runs the work on the calling thread before returning, whatever on_main_ says, so a test needs no
// event loop.
bool FakeShell::run_on_main(std::function<void()> work) {
  record("run_on_main");
  work();
  return true;
}

// An empty queue and a queued nullopt both answer nullopt, but the latter is used up. With {a},
// nullopt, {b} queued, three calls answer a, cancelled, b.
std::optional<std::vector<std::string>> FakeShell::take_dialog_answer() {
  std::optional<std::vector<std::string>> answer;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!dialog_answers_.empty()) {
    answer = dialog_answers_.front();
    dialog_answers_.pop_front();
  }
  return answer;
}

std::optional<std::string> FakeShell::take_single_answer() {
  std::optional<std::vector<std::string>> answer = take_dialog_answer();
  // An empty list counts as cancelled. The whole queued answer is used up: {"a", "b"} gives "a",
  // and "b" is not kept for the next dialog.
  if (!answer || answer->empty()) return std::nullopt;
  return answer->front();
}

void FakeShell::open_dialog(const OpenDialogOptions& options,
                            std::function<void(std::optional<std::vector<std::string>>)> done) {
  std::optional<std::vector<std::string>> answer = take_dialog_answer();
  record(std::string("open_dialog") + (options.directory ? " directory" : "") +
         (options.multiple ? " multiple" : "") + " " + options.title);
  // Called before open_dialog() returns, and after the log line, so whatever the callback logs
  // follows the dialog that caused it.
  done(answer);
}

void FakeShell::save_dialog(const SaveDialogOptions& options,
                            std::function<void(std::optional<std::string>)> done) {
  std::optional<std::string> answer = take_single_answer();
  record("save_dialog " + options.title + " " + options.default_path);
  done(answer);
}

void FakeShell::message_dialog(const MessageDialogOptions& options, std::function<void(bool)> done) {
  bool confirmed = true;
  // Any queued list confirms, even an empty one. A plain message leaves the queue alone and
  // reports true.
  if (options.confirm) confirmed = take_dialog_answer().has_value();
  record(std::string(options.confirm ? "confirm_dialog " : "message_dialog ") + options.title + ": " +
         options.message);
  done(confirmed);
}

// As with create_window(), nullopt means no error, so opening a link succeeds without leaving the
// process.
std::optional<std::string> FakeShell::open_url(const std::string& url) {
  record("open_url " + url);
  return std::nullopt;
}

std::optional<std::string> FakeShell::open_path_with(const std::string& path, const std::string& app) {
  record("open_path_with " + path + " " + app);
  return std::nullopt;
}

std::optional<std::string> FakeShell::reveal_path(const std::string& path) {
  record("reveal_path " + path);
  return std::nullopt;
}

void FakeShell::choose_application(std::function<void(std::optional<std::string>)> done) {
  std::optional<std::string> answer = take_single_answer();
  record("choose_application");
  done(answer);
}

std::vector<unsigned char> FakeShell::last_drag_image() {
  std::lock_guard<std::mutex> lock(mutex_);
  return last_drag_image_;
}

std::optional<std::string> FakeShell::start_drag(const std::string& label,
                                                 const std::vector<std::string>& paths,
                                                 const std::vector<unsigned char>& png) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    last_drag_image_ = png;
  }
  // The log holds just the size of the image, as in "start_drag main /a.jpg /b.jpg png:3"; its
  // bytes are kept for last_drag_image().
  record("start_drag " + label + " " + join(paths) + " png:" + std::to_string(png.size()));
  return std::nullopt;
}

// The process keeps running; a test checks the code in the log.
void FakeShell::exit(int code) { record("exit " + std::to_string(code)); }

// All kinds of dialog share this queue, so answers must be queued in the order the dialogs will
// open.
void FakeShell::queue_dialog_answer(std::optional<std::vector<std::string>> answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  dialog_answers_.push_back(std::move(answer));
}

void FakeShell::set_focused(std::optional<std::string> label) {
  std::lock_guard<std::mutex> lock(mutex_);
  focused_ = std::move(label);
}

void FakeShell::set_main_thread(bool on_main) {
  std::lock_guard<std::mutex> lock(mutex_);
  on_main_ = on_main;
}

// Sees later events only; earlier ones are in events(). An empty function turns delivery off.
void FakeShell::set_event_sink(std::function<void(const Event&)> sink) {
  std::lock_guard<std::mutex> lock(mutex_);
  sink_ = std::move(sink);
}

// Does nothing until a handler is set, and logs nothing itself. The handler runs on the calling
// thread, outside the lock, so it may open dialogs or replace itself.
void FakeShell::click_menu(const std::string& id) {
  std::function<void(const std::string&)> handler;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    handler = menu_handler_;
  }
  if (handler) handler(id);
}

// The strings reach the provider as given, with no conversion from URI to path. Without a provider
// they are dropped.
void FakeShell::services_request(std::vector<std::string> uris) {
  std::function<void(std::vector<std::string>)> provider;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    provider = provider_;
  }
  if (provider) provider(std::move(uris));
}

// Answers a copy, so later calls don't change what the test holds.
std::vector<std::string> FakeShell::log() {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_;
}

std::vector<FakeShell::Event> FakeShell::events() {
  std::lock_guard<std::mutex> lock(mutex_);
  return events_;
}

std::optional<MenuBar> FakeShell::menu_bar() {
  std::lock_guard<std::mutex> lock(mutex_);
  return menu_;
}

}  // namespace phorvex
