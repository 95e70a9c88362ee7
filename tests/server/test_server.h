// TestServer: the loopback server that lets a real browser drive the real native side in tests.
// It serves the embedded page, carries page calls to the PageBridge over HTTP and events from the
// FakeShell as Server-Sent Events, and lets the test queue dialog answers and read the recorded
// shell calls. Every request must carry a token the server made: the page URL's token belongs to
// window "main"; a page opened with `&label=NAME` is redirected to a token minted for that label,
// and the label of a call is always the one bound to its token.
// Transport: each connection has a thread of its own (an open event stream or an idle connection
// never holds up another request, and event streams don't count towards the connection limit),
// idle connections are closed after a few seconds, and a body over 64 MB or sent without a known
// token is refused on its headers and its connection closed with it unread.
// Thread-safety: requests are served concurrently; page calls run one after another on one
// command thread (like the shell's), tasks on the runtime.
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "app/context/embedded_asset_table.h"
#include "app/platform/calls_in_flight.h"
#include "app/platform/fake_shell.h"
#include "app/platform/task_runtime.h"
#include "app/src/commands/page_bridge.h"
#include "tests/server/command_thread.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace phorvex {

class TestServer {
 public:
  TestServer(FakeShell& shell, AppState& state, TaskRuntime& runtime,
             const EmbeddedAssetTable& assets);
  ~TestServer();

  // Binds 127.0.0.1 on a free port; answers the page URL with the main token.
  std::string bind();
  // Serves until stop().
  void serve();
  // Waits a bounded time for the answers of the calls still running (a command asked to stop
  // ends at its next item) to be written out, then ends serving.
  void stop();

 private:
  struct EventStream;

  void route();
  std::optional<std::string> label_of(const std::string& token);
  std::string token_for_label(const std::string& label);
  std::string request_token(const httplib::Request& req, bool allow_cookie);
  bool authorised(const httplib::Request& req, httplib::Response& res, bool allow_cookie,
                  std::string* label = nullptr);
  void serve_page(const httplib::Request& req, httplib::Response& res);
  void invoke(const httplib::Request& req, httplib::Response& res);
  void events(const httplib::Request& req, httplib::Response& res);
  void asset(const httplib::Request& req, httplib::Response& res);
  void publish(const FakeShell::Event& event);

  FakeShell& shell_;
  AppState& state_;
  const EmbeddedAssetTable& assets_;
  PageBridge bridge_;
  CommandThread commands_;
  CallsInFlight calls_;  // page calls until their answer is written
  std::unique_ptr<httplib::Server> server_;
  int port_ = 0;
  int listen_socket_ = -1;  // the listening socket, once bound

  std::mutex mutex_;
  std::map<std::string, std::string> token_labels_;  // token -> window label
  std::set<std::shared_ptr<EventStream>> streams_;
  bool stopping_ = false;
};

// 32 random hexadecimal digits from the system's random source.
std::string random_token();

}  // namespace phorvex
