// ConnectionServer: the HTTP library's server with a connection loop of its own, so that a
// handler can end its connection once its answer is written: a request whose body is refused on
// its headers then has the connection closed with the body unread, where the library would go
// on to read it as the next request (and hold all of it while looking for a line's end).
// Between requests a connection waits for the next one up to the keep-alive time-out and ends
// when the server stops; bytes that arrived with one request stay for the next.
// Thread-safety: as httplib::Server; close_after_answer acts on the calling thread's connection.
#pragma once

#include <httplib.h>

namespace phorvex {

class ConnectionServer : public httplib::Server {
 public:
  // From a handler (routing, expect-100 or content provider): the connection serving the
  // request ends after its answer, whatever else the client sent. Nothing outside a connection.
  static void close_after_answer();

 private:
  bool process_and_close_socket(socket_t sock) override;
};

}  // namespace phorvex
