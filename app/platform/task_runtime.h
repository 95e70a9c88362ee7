// TaskRuntime: the asynchronous runtime of the native side. A fixed pool of worker threads runs
// tasks (command bodies started as tasks); an elastic pool runs blocking work (ExifTool processes,
// image work, HTTP) and grows a thread whenever no idle one is waiting, so gated or slow blocking
// jobs never starve other work. Shutdown drops queued jobs, which breaks their futures
// (std::future_error with broken_promise); running jobs finish.
// Thread-safety: every member may be called from any thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace phorvex {

class TaskRuntime {
 public:
  explicit TaskRuntime(size_t workers = 4);
  ~TaskRuntime();
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;

  // Runs f() on a worker; the future carries its result or exception.
  template <typename F>
  auto spawn(F&& f) -> std::future<std::invoke_result_t<F>> {
    return submit(std::forward<F>(f), false);
  }

  // Runs f() on the blocking pool.
  template <typename F>
  auto spawn_blocking(F&& f) -> std::future<std::invoke_result_t<F>> {
    return submit(std::forward<F>(f), true);
  }

  // Stops accepting work, drops queued jobs (their futures report broken_promise) and joins.
  void shutdown();
  bool stopping();

  // The process-wide runtime, created on first use.
  static TaskRuntime& global();

 private:
  using Job = std::function<void()>;

  template <typename F>
  auto submit(F&& f, bool blocking) -> std::future<std::invoke_result_t<F>> {
    using R = std::invoke_result_t<F>;
    auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(f));
    auto future = task->get_future();
    enqueue([task] { (*task)(); }, blocking);
    return future;
  }

  void enqueue(Job job, bool blocking);
  void worker_loop();
  void blocking_loop();

  std::mutex mutex_;
  std::condition_variable worker_cv_;
  std::condition_variable blocking_cv_;
  std::deque<Job> tasks_;
  std::deque<Job> blocking_jobs_;
  std::vector<std::thread> workers_;
  std::vector<std::thread> blocking_threads_;
  size_t idle_blocking_ = 0;
  bool stopping_ = false;
};

}  // namespace phorvex
