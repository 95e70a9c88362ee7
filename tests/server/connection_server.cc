#include "tests/server/connection_server.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace phorvex {

namespace {

// Set on a connection's thread while it serves the connection.
thread_local bool* closing = nullptr;

// Waits up to `ms` milliseconds for `events` on the socket: whether they came.
bool wait_for(socket_t sock, short events, int ms) {
  pollfd p{sock, events, 0};
  for (;;) {
    const int n = ::poll(&p, 1, ms);
    if (n < 0 && errno == EINTR) continue;
    return n > 0 && (p.revents & (events | POLLHUP | POLLERR)) != 0;
  }
}

int milliseconds(time_t sec, time_t usec) { return static_cast<int>(sec * 1000 + usec / 1000); }

void address_of(socket_t sock, bool peer, std::string& ip, int& port) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  const int got = peer ? ::getpeername(sock, reinterpret_cast<sockaddr*>(&address), &length)
                       : ::getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
  if (got != 0) return;
  std::array<char, NI_MAXHOST> host{};
  std::array<char, NI_MAXSERV> service{};
  if (::getnameinfo(reinterpret_cast<sockaddr*>(&address), length, host.data(), host.size(),
                    service.data(), service.size(), NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
    ip = host.data();
    port = std::atoi(service.data());
  }
}

// A connection's socket as the library's stream, read through a buffer that outlives each
// request (the library reads a request's line and headers a byte at a time).
class BufferedSocketStream : public httplib::Stream {
 public:
  BufferedSocketStream(socket_t sock, int read_ms, int write_ms)
      : sock_(sock), read_ms_(read_ms), write_ms_(write_ms) {}

  bool has_buffered() const { return begin_ < end_; }

  bool is_readable() const override { return has_buffered() || wait_for(sock_, POLLIN, read_ms_); }
  bool is_writable() const override {
    pollfd p{sock_, POLLOUT, 0};
    for (;;) {
      const int n = ::poll(&p, 1, write_ms_);
      if (n < 0 && errno == EINTR) continue;
      return n > 0 && (p.revents & POLLOUT) != 0 && (p.revents & (POLLERR | POLLHUP)) == 0;
    }
  }

  ssize_t read(char* ptr, size_t size) override {
    if (!has_buffered()) {
      if (!wait_for(sock_, POLLIN, read_ms_)) return -1;
      if (size >= buffer_.size()) return receive(ptr, size);
      const ssize_t n = receive(buffer_.data(), buffer_.size());
      if (n <= 0) return n;
      begin_ = 0;
      end_ = static_cast<size_t>(n);
    }
    const size_t n = std::min(size, end_ - begin_);
    std::memcpy(ptr, buffer_.data() + begin_, n);
    begin_ += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;
    for (;;) {
      const ssize_t n = ::send(sock_, ptr, size, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      return n;
    }
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    address_of(sock_, true, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    address_of(sock_, false, ip, port);
  }
  socket_t socket() const override { return sock_; }

 private:
  ssize_t receive(char* ptr, size_t size) {
    for (;;) {
      const ssize_t n = ::recv(sock_, ptr, size, 0);
      if (n < 0 && errno == EINTR) continue;
      return n;
    }
  }

  socket_t sock_;
  int read_ms_, write_ms_;
  std::array<char, 4096> buffer_{};
  size_t begin_ = 0, end_ = 0;
};

}  // namespace

void ConnectionServer::close_after_answer() {
  if (closing) *closing = true;
}

bool ConnectionServer::process_and_close_socket(socket_t sock) {
  BufferedSocketStream stream(sock, milliseconds(read_timeout_sec_, read_timeout_usec_),
                              milliseconds(write_timeout_sec_, write_timeout_usec_));
  bool close = false;
  closing = &close;
  bool served = false;
  for (size_t left = keep_alive_max_count_; left > 0 && svr_sock_ != INVALID_SOCKET; --left) {
    // The next request, or the end of an idle connection; a stopping server ends it soon. A new
    // connection's first request may take as long to start as any read.
    if (!stream.has_buffered()) {
      const bool first = left == keep_alive_max_count_;
      const auto idle_until =
          std::chrono::steady_clock::now() +
          (first ? std::chrono::milliseconds(milliseconds(read_timeout_sec_, read_timeout_usec_))
                 : std::chrono::milliseconds(keep_alive_timeout_sec_ * 1000));
      bool ready = false;
      while (!ready && svr_sock_ != INVALID_SOCKET && std::chrono::steady_clock::now() < idle_until) {
        ready = wait_for(sock, POLLIN, 10);
      }
      if (!ready) break;
    }
    bool client_closes = false;
    served = process_request(stream, left == 1, client_closes, nullptr);
    if (!served || client_closes || close) break;
  }
  closing = nullptr;
  // The answer is sent and followed by the end of the stream; whatever the client still sends
  // is never read.
  ::shutdown(sock, SHUT_WR);
  ::close(sock);
  return served;
}

}  // namespace phorvex
