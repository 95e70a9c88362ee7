#include "tests/server/connection_threads.h"

#include <utility>

namespace phorvex {

void ConnectionThreads::enqueue(std::function<void()> fn) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (shut_) {
    // The server is stopping: the job ends at once, closing its connection.
    lock.unlock();
    fn();
    return;
  }
  for (std::thread& ended : ended_) ended.join();
  ended_.clear();
  if (running_.size() >= limit_) {
    waiting_.push_back(std::move(fn));
    return;
  }
  start(std::move(fn));
}

void ConnectionThreads::start(std::function<void()> fn) {
  running_.emplace_back();
  auto self = std::prev(running_.end());
  *self = std::thread([this, self, fn = std::move(fn)]() mutable {
    fn();
    finished(self);
  });
}

void ConnectionThreads::finished(std::list<std::thread>::iterator self) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Another connection that waited takes this one's place on a new thread; this thread is joined
  // later, by the next enqueue or by shutdown.
  ended_.splice(ended_.end(), running_, self);
  if (!waiting_.empty() && !shut_) {
    std::function<void()> next = std::move(waiting_.front());
    waiting_.pop_front();
    start(std::move(next));
  }
  all_done_.notify_all();
}

void ConnectionThreads::shutdown() {
  std::unique_lock<std::mutex> lock(mutex_);
  shut_ = true;
  // Connections that never got a thread are served now, each ending at once with the server.
  std::deque<std::function<void()>> waiting = std::move(waiting_);
  waiting_.clear();
  lock.unlock();
  for (auto& fn : waiting) fn();
  lock.lock();
  all_done_.wait(lock, [&] { return running_.empty(); });
  for (std::thread& ended : ended_) ended.join();
  ended_.clear();
}

}  // namespace phorvex
