// CommandThread: the one thread on which the page's calls run, one after another, in the order
// they were posted, so a long command never blocks the GTK main thread. It starts held: posted
// calls wait until `open` (the shell opens it once the set-up step has returned, so no call is
// answered before the catalog exists). `stop` drops what is still queued and joins.
// Thread-safety: every member may be called from any thread; jobs must not call `stop`.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace phorvex {

class CommandThread {
 public:
  CommandThread();
  ~CommandThread();
  CommandThread(const CommandThread&) = delete;
  CommandThread& operator=(const CommandThread&) = delete;

  // Queues `job`; false once the thread is stopping.
  bool post(std::function<void()> job);
  void open();
  void stop();

 private:
  void loop();

  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
  bool open_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace phorvex
