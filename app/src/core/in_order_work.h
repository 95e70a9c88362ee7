// InOrderWork: numbered jobs run by several threads at once and handed back to the caller one by
// one in their order, so that what the caller does with the results (catalog rows, events,
// answers) follows that order exactly as if the jobs had run one after another. Jobs run at most
// a few places ahead of the one being taken. What a job throws is thrown when its turn comes;
// jobs not yet started then never start.
// Thread-safety: one caller thread takes the results; the working threads are the object's own
// and end with it (after their current job).
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace phorvex {

template <typename Result>
class InOrderWork {
 public:
  using Job = std::function<Result(size_t index)>;

  // Starts jobs 0 .. count-1 with up to `threads` running at once.
  InOrderWork(size_t count, Job job, size_t threads) : job_(std::move(job)), slots_(count) {
    threads = std::clamp<size_t>(threads, 1, std::max<size_t>(count, 1));
    ahead_ = 2 * threads;
    for (size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
  }
  ~InOrderWork() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      stop_ = true;
    }
    cv_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  InOrderWork(const InOrderWork&) = delete;
  InOrderWork& operator=(const InOrderWork&) = delete;

  // Waits for job `index` (taken in order, 0 first) and answers its result, or throws what it threw.
  Result take(size_t index) {
    std::unique_lock<std::mutex> lock(mu_);
    cv_.wait(lock, [&] { return slots_[index].done; });
    Slot slot = std::move(slots_[index]);
    taken_ = index + 1;
    if (slot.error) stop_ = true;
    cv_.notify_all();
    lock.unlock();
    if (slot.error) std::rethrow_exception(slot.error);
    return std::move(*slot.result);
  }

 private:
  struct Slot {
    bool done = false;
    std::optional<Result> result;
    std::exception_ptr error;
  };

  void work() {
    std::unique_lock<std::mutex> lock(mu_);
    while (true) {
      cv_.wait(lock, [&] { return stop_ || next_ >= slots_.size() || next_ < taken_ + ahead_; });
      if (stop_ || next_ >= slots_.size()) return;
      size_t index = next_++;
      lock.unlock();
      Slot slot;
      try {
        slot.result.emplace(job_(index));
      } catch (...) {
        slot.error = std::current_exception();
      }
      slot.done = true;
      lock.lock();
      slots_[index] = std::move(slot);
      cv_.notify_all();
    }
  }

  Job job_;
  size_t ahead_ = 2;
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Slot> slots_;
  size_t next_ = 0;   // the next job to start
  size_t taken_ = 0;  // results handed out so far
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace phorvex
