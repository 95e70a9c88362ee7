// ConnectionThreads: the test server's connections each on a thread of their own, so that a
// connection that stays open (an event stream for as long as its page lives, a browser's idle
// keep-alive connection) never keeps another request waiting for a worker, as a fixed pool would.
// Up to `limit` connections are served at once; more wait for one to end. A connection that turns
// into a long-lived one (an event stream) leaves that count, so that streams never take the
// places of the requests of commands.
// Thread-safety: enqueue from the listening thread; leave_count from a connection's thread;
// shutdown joins every connection's thread.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace phorvex {

class ConnectionThreads : public httplib::TaskQueue {
 public:
  explicit ConnectionThreads(size_t limit) : limit_(limit) {}
  ~ConnectionThreads() override { shutdown(); }

  void enqueue(std::function<void()> fn) override;
  void shutdown() override;

  // From a connection's thread: its connection no longer counts towards the limit, and one that
  // waited starts. Nothing on any other thread.
  static void leave_count();

 private:
  struct Connection {
    std::thread thread;
    bool counted = true;
  };

  void start(std::function<void()> fn);  // with mutex_ held
  void start_waiting();                  // with mutex_ held
  void uncount(std::list<Connection>::iterator self);
  void finished(std::list<Connection>::iterator self);

  const size_t limit_;
  std::mutex mutex_;
  std::condition_variable all_done_;
  std::list<Connection> running_;
  size_t counted_ = 0;  // running connections that count towards the limit
  std::list<Connection> ended_;  // joined by the next start or by shutdown
  std::deque<std::function<void()>> waiting_;
  bool shut_ = false;
};

}  // namespace phorvex
