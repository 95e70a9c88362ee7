// FakeShell: a recording Shell for tests and the loopback test server. Every call is appended to
// a log as one line ("emit_all import://progress {...}"); dialogs answer from a queue that the
// test fills (an empty queue answers "cancelled"; a confirmation takes a queued answer as OK and
// a queued null as Cancel, a plain message takes none); events go to an optional sink.
// Thread-safety: all members are safe to call from any thread.
#pragma once

#include <deque>
#include <mutex>

#include "app/platform/shell.h"

namespace phorvex {

class FakeShell : public Shell {
 public:
  struct Event {
    std::string target;  // "*" for every window, else the window label
    std::string name;
    std::string payload_json;
  };

  FakeShell();

  void emit_all(const std::string& event, const std::string& payload_json) override;
  void emit_to(const std::string& label, const std::string& event,
               const std::string& payload_json) override;
  void emit_focused(const std::string& event, const std::string& payload_json) override;

  std::vector<std::string> window_labels() override;
  std::optional<std::string> focused_window_label() override;
  void bring_forward(const std::string& label) override;
  std::optional<std::string> create_window(const std::string& label, const std::string& title, int width, int height,
                     int min_width, int min_height) override;
  // Records "show_main_window" and opens "main" when it is closed.
  void show_main_window() override;

  bool on_main_thread() override;
  void set_menu_bar(const MenuBar& menu) override;
  void set_menu_handler(std::function<void(const std::string& id)> handler) override;
  void register_service_provider() override;
  void install_service_provider(std::function<void(std::vector<std::string> paths)> inspect) override;
  bool run_on_main(std::function<void()> work) override;

  void open_dialog(const OpenDialogOptions& options,
                   std::function<void(std::optional<std::vector<std::string>>)> done) override;
  void save_dialog(const SaveDialogOptions& options,
                   std::function<void(std::optional<std::string>)> done) override;
  void message_dialog(const MessageDialogOptions& options, std::function<void(bool)> done) override;
  // Answers the first path of the next queued dialog answer.
  void choose_application(std::function<void(std::optional<std::string>)> done) override;

  std::optional<std::string> open_url(const std::string& url) override;
  std::optional<std::string> open_path_with(const std::string& path, const std::string& app) override;
  std::optional<std::string> reveal_path(const std::string& path) override;
  std::optional<std::string> start_drag(const std::string& label,
                                        const std::vector<std::string>& paths,
                                        const std::vector<unsigned char>& png) override;
  void exit(int code) override;

  // Test controls.
  void queue_dialog_answer(std::optional<std::vector<std::string>> answer);
  void set_focused(std::optional<std::string> label);
  void close_window(const std::string& label);
  void set_main_thread(bool on_main);
  void set_event_sink(std::function<void(const Event&)> sink);
  void click_menu(const std::string& id);  // calls the installed menu handler
  void services_request(std::vector<std::string> uris);  // calls the installed provider

  std::vector<std::string> log();
  // The PNG bytes of the last drag begun.
  std::vector<unsigned char> last_drag_image();
  std::vector<Event> events();
  std::optional<MenuBar> menu_bar();

 private:
  void record(std::string line);
  // The next queued dialog answer (cancelled when none), and its first path.
  std::optional<std::vector<std::string>> take_dialog_answer();
  std::optional<std::string> take_single_answer();
  void deliver(Event event);

  std::mutex mutex_;
  std::vector<std::string> log_;
  std::vector<Event> events_;
  std::deque<std::optional<std::vector<std::string>>> dialog_answers_;
  std::vector<std::string> windows_{"main"};
  std::optional<std::string> focused_;
  bool on_main_ = true;
  bool provider_registered_ = false;
  std::optional<MenuBar> menu_;
  std::vector<unsigned char> last_drag_image_;
  std::function<void(const std::string&)> menu_handler_;
  std::function<void(std::vector<std::string>)> provider_;
  std::function<void(const Event&)> sink_;
};

}  // namespace phorvex
