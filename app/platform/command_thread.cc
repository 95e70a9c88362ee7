/*
 * Runs posted jobs one at a time on a single thread: post() fills a queue, open() lets loop()
 * start on it, and stop() empties it and joins. The mutex guards the queue and both flags, but is
 * released while a job runs, so a job may itself post.
 */
#include "app/platform/command_thread.h"

#include <pthread.h>

#include "app/platform/guarded_job.h"

namespace phorvex {

CommandThread::CommandThread() : thread_([this] { loop(); }) {}

CommandThread::~CommandThread() { stop(); }

bool CommandThread::post(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return false;
    jobs_.push_back(std::move(job));
  }
  cv_.notify_one();
  return true;
}

void CommandThread::open() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
  }
  cv_.notify_one();
}

void CommandThread::stop() {
  // Declared outside the lock so that the dropped jobs, and whatever they captured, are destroyed
  // after the mutex is released.
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    dropped.swap(jobs_);
  }
  cv_.notify_one();
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void CommandThread::loop() {
  pthread_setname_np(pthread_self(), "commands");
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      cv_.wait(lock, [this] { return stopping_ || (open_ && !jobs_.empty()); });
      // Stopping is checked before the queue, so no further job starts once it is set.
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    run_guarded(job, "command thread");
  }
}

}  // namespace phorvex
