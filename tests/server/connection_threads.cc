#include "tests/server/connection_threads.h"

#include <utility>

namespace phorvex {

namespace {

// The pool and place of the connection served by the calling thread, if any.
struct Current {
  ConnectionThreads* pool = nullptr;
  void* place = nullptr;
};
thread_local Current current;

}  // namespace

void ConnectionThreads::enqueue(std::function<void()> fn) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (shut_) {
    // The server is stopping: the job ends at once, closing its connection.
    lock.unlock();
    fn();
    return;
  }
  for (Connection& ended : ended_) ended.thread.join();
  ended_.clear();
  if (counted_ >= limit_) {
    waiting_.push_back(std::move(fn));
    return;
  }
  start(std::move(fn));
}

void ConnectionThreads::start(std::function<void()> fn) {
  running_.emplace_back();
  ++counted_;
  auto self = std::prev(running_.end());
  self->thread = std::thread([this, self, fn = std::move(fn)]() mutable {
    current = {this, &*self};
    fn();
    current = {};
    finished(self);
  });
}

void ConnectionThreads::start_waiting() {
  if (!waiting_.empty() && !shut_ && counted_ < limit_) {
    std::function<void()> next = std::move(waiting_.front());
    waiting_.pop_front();
    start(std::move(next));
  }
}

void ConnectionThreads::leave_count() {
  if (current.pool == nullptr) return;
  ConnectionThreads& pool = *current.pool;
  std::lock_guard<std::mutex> lock(pool.mutex_);
  for (auto it = pool.running_.begin(); it != pool.running_.end(); ++it) {
    if (&*it == current.place) return pool.uncount(it);
  }
}

void ConnectionThreads::uncount(std::list<Connection>::iterator self) {
  if (!self->counted) return;
  self->counted = false;
  --counted_;
  start_waiting();
}

void ConnectionThreads::finished(std::list<Connection>::iterator self) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Another connection that waited takes this one's place on a new thread; this thread is joined
  // later, by the next enqueue or by shutdown.
  if (self->counted) --counted_;
  self->counted = false;
  ended_.splice(ended_.end(), running_, self);
  start_waiting();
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
  for (Connection& ended : ended_) ended.thread.join();
  ended_.clear();
}

}  // namespace phorvex
