/*
 * Queues jobs under one mutex and lets two kinds of threads take them out in order, each releasing
 * the mutex before it runs a job. Waiting threads check the stopping flag before the queue, so
 * shutdown wins over work still queued. Shutdown sets that flag and empties both queues and thread
 * lists under the same mutex, then wakes and joins the threads outside it.
 */
#include "app/platform/task_runtime.h"

#include <stdexcept>

#include "app/platform/guarded_job.h"

namespace phorvex {

TaskRuntime::TaskRuntime(size_t workers) {
  if (workers == 0) workers = 1;
  for (size_t i = 0; i < workers; ++i) workers_.emplace_back([this] { worker_loop(); });
}

TaskRuntime::~TaskRuntime() { shutdown(); }

TaskRuntime& TaskRuntime::global() {
  static TaskRuntime runtime(std::max<size_t>(2, std::thread::hardware_concurrency()));
  return runtime;
}

void TaskRuntime::enqueue(Job job, bool blocking) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (stopping_) {
    // Dropping the job destroys its packaged_task, which breaks the promise.
    lock.unlock();
    return;
  }
  if (blocking) {
    blocking_jobs_.push_back(std::move(job));
    // A woken thread counts as idle until it has the mutex again, so the count is compared with
    // the whole queue: with one idle thread and two queued jobs, 1 < 2 starts another thread.
    if (idle_blocking_ < blocking_jobs_.size()) {
      blocking_threads_.emplace_back([this] { blocking_loop(); });
    } else {
      blocking_cv_.notify_one();
    }
  } else {
    tasks_.push_back(std::move(job));
    worker_cv_.notify_one();
  }
}

void TaskRuntime::worker_loop() {
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      worker_cv_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      if (stopping_) return;
      job = std::move(tasks_.front());
      tasks_.pop_front();
    }
    run_guarded(job, "task worker");
  }
}

void TaskRuntime::blocking_loop() {
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      ++idle_blocking_;
      blocking_cv_.wait(lock, [this] { return stopping_ || !blocking_jobs_.empty(); });
      --idle_blocking_;
      if (stopping_) return;
      job = std::move(blocking_jobs_.front());
      blocking_jobs_.pop_front();
    }
    run_guarded(job, "blocking worker");
  }
}

bool TaskRuntime::stopping() {
  std::lock_guard<std::mutex> lock(mutex_);
  return stopping_;
}

void TaskRuntime::shutdown() {
  std::deque<Job> dropped_tasks, dropped_blocking;
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_ && workers_.empty() && blocking_threads_.empty()) return;
    stopping_ = true;
    // Everything moves into locals because the exiting threads need the mutex, so joining them
    // while holding it would deadlock.
    dropped_tasks.swap(tasks_);
    dropped_blocking.swap(blocking_jobs_);
    threads.swap(workers_);
    for (auto& t : blocking_threads_) threads.push_back(std::move(t));
    blocking_threads_.clear();
  }
  worker_cv_.notify_all();
  blocking_cv_.notify_all();
  dropped_tasks.clear();
  dropped_blocking.clear();
  for (auto& t : threads) {
    // A thread can't join itself, so a job that calls shutdown() gets its own thread detached.
    if (t.get_id() == std::this_thread::get_id()) {
      t.detach();
    } else if (t.joinable()) {
      t.join();
    }
  }
}

}  // namespace phorvex
