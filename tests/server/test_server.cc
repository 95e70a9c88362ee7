#include "tests/server/test_server.h"

#include <glib.h>
#include <sys/socket.h>

#include <httplib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <fstream>
#include <future>
#include <iostream>
#include <regex>

#include <nlohmann/json.hpp>

#include "app/platform/answer_stream.h"
#include "app/platform/asset_scope.h"
#include "app/platform/page_policy.h"
#include "app/platform/quit_request.h"
#include "app/platform/regular_file.h"
#include "app/src/core/error.h"
#include "tests/server/connection_server.h"
#include "tests/server/connection_threads.h"

namespace phorvex {

namespace {

constexpr const char* kTokenHeader = "X-Phorvex-Token";
constexpr const char* kTokenCookie = "phorvex_token";

bool same_text(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

std::string cookie_token(const httplib::Request& req) {
  static const std::regex pattern(std::string("(?:^|;\\s*)") + kTokenCookie + "=([0-9a-f]+)");
  std::smatch m;
  std::string cookies = req.get_header_value("Cookie");
  if (std::regex_search(cookies, m, pattern)) return m[1];
  return "";
}

void refuse(httplib::Response& res, int status, const std::string& text) {
  res.status = status;
  res.set_content(text, "text/plain; charset=utf-8");
}

// Connections served at once; more wait for one to end. Event streams are not counted: up to
// kMaxEventStreams of them stay open besides.
constexpr size_t kMaxConnections = 512;
constexpr size_t kMaxEventStreams = 4096;
constexpr time_t kIdleSeconds = 3;
// The largest request body read: a page call's arguments (a list of every photo's id included)
// stay far below it.
constexpr size_t kMaxBodyBytes = 64 * 1024 * 1024;

// Why a request's body is refused before any of it is read: too large, or of no stated length
// (a chunked upload, which the page never sends). None when it may be read.
std::optional<std::pair<int, std::string>> refused_body(const httplib::Request& req) {
  if (req.has_header("Transfer-Encoding")) {
    return std::make_pair(411, std::string("a request body must state its length"));
  }
  if (!req.has_header("Content-Length")) return std::nullopt;
  const std::string length = req.get_header_value("Content-Length");
  char* end = nullptr;
  errno = 0;
  const unsigned long long bytes = std::strtoull(length.c_str(), &end, 10);
  if (length.empty() || *end != '\0' || errno == ERANGE || bytes > kMaxBodyBytes) {
    return std::make_pair(413, "a request body may hold at most " +
                                   std::to_string(kMaxBodyBytes / (1024 * 1024)) + " MB");
  }
  return std::nullopt;
}

}  // namespace

std::string random_token() {
  std::ifstream random("/dev/urandom", std::ios::binary);
  unsigned char bytes[16];
  if (!random.read(reinterpret_cast<char*>(bytes), sizeof bytes)) {
    throw Error("could not read /dev/urandom");
  }
  static const char* hex = "0123456789abcdef";
  std::string token;
  for (unsigned char b : bytes) {
    token.push_back(hex[b >> 4]);
    token.push_back(hex[b & 0xF]);
  }
  return token;
}

// One open /events connection: the events of its window waiting to be written.
struct TestServer::EventStream {
  std::string label;
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<std::string> pending;
  bool closed = false;
};

TestServer::TestServer(FakeShell& shell, AppState& state, TaskRuntime& runtime,
                       const EmbeddedAssetTable& assets)
    : shell_(shell),
      state_(state),
      assets_(assets),
      bridge_(shell, state, runtime),
      server_(std::make_unique<ConnectionServer>()) {
  token_labels_.emplace(random_token(), "main");
  shell_.set_event_sink([this](const FakeShell::Event& event) { publish(event); });
  // Every connection has a thread of its own: event streams, which stay open for the life of
  // their page, and idle keep-alive connections never hold up a command's request.
  server_->new_task_queue = [] { return new ConnectionThreads(kMaxConnections); };
  // A connection that sends nothing is closed soon (stopping waits for idle ones, so a short
  // time-out lets the server end soon after its last answer), and one that stalls half-way
  // through a request a little later.
  server_->set_keep_alive_timeout(1);
  server_->set_read_timeout(kIdleSeconds, 0);
  server_->set_payload_max_length(kMaxBodyBytes);
  server_->set_socket_options([this](socket_t sock) {
    httplib::default_socket_options(sock);
    listen_socket_ = sock;
  });
  route();
}

TestServer::~TestServer() {
  shell_.set_event_sink(nullptr);
  stop();
}

std::string TestServer::bind() {
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw Error("could not bind 127.0.0.1");
  // The library listens with a queue of 5 connections not yet accepted; a page opening many at
  // once (event streams, assets, calls) would see the rest refused and retried seconds later.
  if (listen_socket_ >= 0) ::listen(listen_socket_, SOMAXCONN);
  return "http://127.0.0.1:" + std::to_string(port_) + "/?token=" + token_for_label("main");
}

void TestServer::serve() { server_->listen_after_bind(); }

void TestServer::stop() {
  // An answer still being written when the server stops would lose its body.
  calls_.wait_idle(kAnswersAtQuit);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    for (const auto& stream : streams_) {
      std::lock_guard<std::mutex> stream_lock(stream->mutex);
      stream->closed = true;
      stream->cv.notify_all();
    }
  }
  server_->stop();
}

std::optional<std::string> TestServer::label_of(const std::string& token) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& [known, label] : token_labels_) {
    if (same_text(known, token)) return label;
  }
  return std::nullopt;
}

std::string TestServer::token_for_label(const std::string& label) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& [token, known] : token_labels_) {
    if (known == label) return token;
  }
  std::string token = random_token();
  token_labels_.emplace(token, label);
  return token;
}

std::string TestServer::request_token(const httplib::Request& req, bool allow_cookie) {
  if (req.has_header(kTokenHeader)) return req.get_header_value(kTokenHeader);
  if (req.has_param("token")) return req.get_param_value("token");
  return allow_cookie ? cookie_token(req) : "";
}

bool TestServer::authorised(const httplib::Request& req, httplib::Response& res, bool allow_cookie,
                            std::string* label) {
  auto known = label_of(request_token(req, allow_cookie));
  if (!known) {
    refuse(res, 403, "missing or unknown token");
    return false;
  }
  if (label) *label = *known;
  return true;
}

void TestServer::route() {
  auto& s = *server_;
  // Nothing is compressed, as in the application, whose web view gets the page, the answers and
  // the events as they are: compressing the script or a large answer (the catalog) takes longer
  // than sending it over loopback, and compressed events would be held back.
  s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
    // Checked on the headers alone, before the body is read: a body too large, or sent without
    // a known token, is never taken in, and its connection ends with it unread.
    if (auto refused = refused_body(req)) {
      refuse(res, refused->first, refused->second);
      res.set_header("Connection", "close");
      ConnectionServer::close_after_answer();
      return httplib::Server::HandlerResponse::Handled;
    }
    if (req.method == "POST" && !label_of(request_token(req, false))) {
      refuse(res, 403, "missing or unknown token");
      res.set_header("Connection", "close");
      ConnectionServer::close_after_answer();
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // A client that asks before sending its body hears the refusal without sending it.
  s.set_expect_100_continue_handler([](const httplib::Request& req, httplib::Response& res) {
    if (auto refused = refused_body(req)) {
      refuse(res, refused->first, refused->second);
      ConnectionServer::close_after_answer();
      return refused->first;
    }
    return 100;
  });
  s.Get("/", [this](const httplib::Request& req, httplib::Response& res) { serve_page(req, res); });
  s.Get("/index.html", [this](const auto& req, auto& res) { serve_page(req, res); });
  s.Get("/assets/.*", [this](const httplib::Request& req, httplib::Response& res) {
    if (!authorised(req, res, true)) return;
    auto asset = assets_.load(req.path);
    if (!asset) return refuse(res, 404, "not found");
    res.set_content(asset->bytes, asset->content_type);
  });
  s.Post("/invoke/(.+)", [this](const auto& req, auto& res) { invoke(req, res); });
  s.Get("/events", [this](const auto& req, auto& res) { events(req, res); });
  s.Get("/asset", [this](const auto& req, auto& res) { asset(req, res); });
  s.Post("/test/dialog", [this](const httplib::Request& req, httplib::Response& res) {
    if (!authorised(req, res, false)) return;
    auto body = nlohmann::json::parse(req.body, nullptr, false);
    if (body.is_null() || body == false) {
      shell_.queue_dialog_answer(std::nullopt);
    } else if (body == true) {  // a confirmation's OK
      shell_.queue_dialog_answer(std::vector<std::string>{});
    } else if (body.is_string()) {
      shell_.queue_dialog_answer(std::vector<std::string>{body.get<std::string>()});
    } else if (body.is_array() && std::all_of(body.begin(), body.end(), [](auto& p) { return p.is_string(); })) {
      shell_.queue_dialog_answer(body.get<std::vector<std::string>>());
    } else {
      return refuse(res, 400, "expected a JSON array of paths, one path, true, false or null");
    }
    res.set_content("null", "application/json");
  });
  // Sends a native event to every window, as a menu item would: {"event": NAME, "payload": JSON}.
  s.Post("/test/event", [this](const httplib::Request& req, httplib::Response& res) {
    if (!authorised(req, res, false)) return;
    auto body = nlohmann::json::parse(req.body, nullptr, false);
    if (!body.is_object() || !body.contains("event") || !body["event"].is_string()) {
      return refuse(res, 400, "expected {\"event\": NAME, \"payload\": JSON}");
    }
    shell_.emit_all(body["event"].get<std::string>(), body.value("payload", nlohmann::json()).dump());
    res.set_content("null", "application/json");
  });
  // The file manager's "Inspect in Phorvex" on the given paths: a Services request of their
  // file URIs.
  s.Post("/test/inspect", [this](const httplib::Request& req, httplib::Response& res) {
    if (!authorised(req, res, false)) return;
    auto body = nlohmann::json::parse(req.body, nullptr, false);
    if (!body.is_array() || !std::all_of(body.begin(), body.end(), [](auto& p) { return p.is_string(); })) {
      return refuse(res, 400, "expected a JSON array of paths");
    }
    std::vector<std::string> uris;
    for (const auto& path : body) {
      char* uri = g_filename_to_uri(path.get<std::string>().c_str(), nullptr, nullptr);
      if (uri) uris.emplace_back(uri);
      g_free(uri);
    }
    // Delivered where the page's calls run, one at a time with them, as the shell's main loop does.
    auto done = std::make_shared<std::promise<void>>();
    auto handed = done->get_future();
    commands_.post([this, uris = std::move(uris), done]() mutable {
      shell_.services_request(std::move(uris));
      done->set_value();
    });
    handed.wait();
    res.set_content("null", "application/json");
  });
  s.Get("/test/log", [this](const httplib::Request& req, httplib::Response& res) {
    if (!authorised(req, res, false)) return;
    res.set_content(nlohmann::json(shell_.log()).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                    "application/json");
  });
  s.set_post_routing_handler([](const auto&, httplib::Response& res) {
    res.set_header("Cache-Control", "no-store");
  });
}

void TestServer::serve_page(const httplib::Request& req, httplib::Response& res) {
  std::string label;
  if (!authorised(req, res, false, &label)) return;
  std::string wanted = req.has_param("label") ? req.get_param_value("label") : "main";
  static const std::regex plain_label("[A-Za-z0-9_-]{1,40}");
  if (!std::regex_match(wanted, plain_label)) return refuse(res, 400, "bad window label");
  if (wanted != label) {
    // A page of another window gets that window's own token.
    res.set_redirect("/?token=" + token_for_label(wanted) + "&label=" + wanted);
    return;
  }
  auto page = assets_.load("/index.html");
  if (!page) return refuse(res, 500, "the page is not embedded");
  res.set_header("Set-Cookie", std::string(kTokenCookie) + "=" + request_token(req, false) +
                                   "; Path=/; HttpOnly; SameSite=Strict");
  // The application's own policy, with this origin in place of its page and thumbnail schemes.
  res.set_header("Content-Security-Policy", content_security_policy(kLoopbackSources));
  res.set_content(with_content_security_policy(page->bytes, kLoopbackSources), page->content_type);
}

void TestServer::invoke(const httplib::Request& req, httplib::Response& res) {
  // Held until the answer is written: the content providers keep it.
  CallsInFlight::Ticket ticket = calls_.enter();
  if (!req.has_header(kTokenHeader)) return refuse(res, 403, "missing or unknown token");
  std::string label;
  if (!authorised(req, res, false, &label)) return;
  // An answer comes either whole or, when long (the catalog of a large library), as a stream
  // that is sent while the command is still writing it.
  struct Answer {
    std::string whole;
    std::shared_ptr<AnswerStream> stream;
  };
  auto answer = std::make_shared<std::promise<Answer>>();
  auto arrived = answer->get_future();
  // The body is the call's own: it is not copied (it may hold tens of megabytes).
  PageCall call{label, req.matches[1], std::move(const_cast<std::string&>(req.body)),
                [answer](std::string text) { answer->set_value(Answer{std::move(text), nullptr}); },
                [answer](std::shared_ptr<AnswerStream> stream) { answer->set_value(Answer{{}, std::move(stream)}); }};
  commands_.post([this, call = std::move(call)]() mutable { bridge_.handle(std::move(call)); });
  Answer got = arrived.get();
  // The last answers before the server stops close their connection, so no idle one holds it up.
  if (quit_requested()) res.set_header("Connection", "close");
  if (got.stream) {
    res.set_chunked_content_provider("application/json", [stream = got.stream, ticket](size_t, httplib::DataSink& sink) {
      std::optional<std::string> piece;
      try {
        piece = stream->next();
      } catch (const std::exception&) {
        return false;  // the answer broke off: the connection ends without its last chunk
      }
      if (!piece) {
        sink.done();
        return true;
      }
      return sink.write(piece->data(), piece->size());
    });
    return;
  }
  // Sent from the answer itself: a copy into the response would cost as much as writing it out.
  auto body = std::make_shared<std::string>(std::move(got.whole));
  res.set_content_provider(
      body->size(), "application/json",
      [body, ticket](size_t offset, size_t length, httplib::DataSink& sink) {
        return sink.write(body->data() + offset, std::min(length, body->size() - offset));
      });
}

void TestServer::events(const httplib::Request& req, httplib::Response& res) {
  std::string label;
  if (!authorised(req, res, false, &label)) return;
  auto stream = std::make_shared<EventStream>();
  stream->label = label;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return refuse(res, 503, "stopping");
    if (streams_.size() >= kMaxEventStreams) return refuse(res, 503, "too many event streams");
    streams_.insert(stream);
  }
  // The stream stays open for as long as its page lives: it gives up its connection's place to
  // the requests of commands, and its connection ends with it.
  ConnectionThreads::leave_count();
  ConnectionServer::close_after_answer();
  res.set_chunked_content_provider(
      "text/event-stream",
      [stream](size_t, httplib::DataSink& sink) {
        std::unique_lock<std::mutex> lock(stream->mutex);
        if (!stream->cv.wait_for(lock, std::chrono::seconds(10),
                                 [&] { return stream->closed || !stream->pending.empty(); })) {
          static const std::string keep_alive = ": keep-alive\n\n";
          return sink.write(keep_alive.data(), keep_alive.size());
        }
        if (stream->closed) {
          sink.done();
          return false;
        }
        while (!stream->pending.empty()) {
          std::string text = std::move(stream->pending.front());
          stream->pending.pop_front();
          if (!sink.write(text.data(), text.size())) return false;
        }
        return true;
      },
      [this, stream](bool) {
        std::lock_guard<std::mutex> lock(mutex_);
        streams_.erase(stream);
      });
}

void TestServer::publish(const FakeShell::Event& event) {
  std::string text = "event: " + event.name + "\ndata: " + event.payload_json + "\n\n";
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& stream : streams_) {
    if (event.target != "*" && event.target != stream->label) continue;
    std::lock_guard<std::mutex> stream_lock(stream->mutex);
    stream->pending.push_back(text);
    stream->cv.notify_all();
  }
}

void TestServer::asset(const httplib::Request& req, httplib::Response& res) {
  if (!authorised(req, res, false)) return;
  CatalogState* catalog = state_.catalog();
  if (catalog == nullptr || !req.has_param("path")) return refuse(res, 404, "not found");
  // The application's scope rule and read, as its asset: scheme applies them.
  auto file = resolve_thumbnail_path(req.get_param_value("path"), catalog->thumbnails_dir);
  if (!file) return refuse(res, 403, "outside the thumbnail folder");
  std::string bytes;
  try {
    bytes = read_regular_file(*file, Links::kRefuse);
  } catch (const Error&) {
    return refuse(res, 403, "outside the thumbnail folder");
  }
  res.set_content(bytes, content_type_for(file->string()));
}

}  // namespace phorvex
