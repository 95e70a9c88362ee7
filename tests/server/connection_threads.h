// ConnectionThreads: the test server's connections each on a thread of their own, so that a
// connection that stays open (an event stream for as long as its page lives, a browser's idle
// keep-alive connection) never keeps another request waiting for a worker, as a fixed pool would.
// Up to `limit` connections are served at once; more wait for one to end.
// Thread-safety: enqueue from the listening thread; shutdown joins every connection's thread.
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

 private:
  void start(std::function<void()> fn);  // with mutex_ held
  void finished(std::list<std::thread>::iterator self);

  const size_t limit_;
  std::mutex mutex_;
  std::condition_variable all_done_;
  std::list<std::thread> running_;
  std::list<std::thread> ended_;  // joined by the next start or by shutdown
  std::deque<std::function<void()>> waiting_;
  bool shut_ = false;
};

}  // namespace phorvex
