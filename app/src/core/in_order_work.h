// InOrderWork: numbered jobs run by several threads at once and handed back to the caller one by
// one in their order, so that what the caller does with the results (catalog rows, events,
// answers) follows that order exactly as if the jobs had run one after another. Jobs run at most
// a few places ahead of the one being taken. What a job throws is thrown when its turn comes;
// jobs not yet started then never start. A caller that stops early (the process is quitting) can
// `abandon` the work: no further job starts and nobody waits for the running ones, which then
// must own everything they use.
// Thread-safety: one caller thread takes the results; the working threads are the object's own
// and end with it (after their current job), or on their own once abandoned.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace phorvex {

template <typename Result>
class InOrderWork {
 public:
  using Job = std::function<Result(size_t index)>;

  // Starts jobs 0 .. count-1 with up to `threads` running at once, at most `ahead` jobs past the
  // one being taken (twice the threads by default).
  InOrderWork(size_t count, Job job, size_t threads, size_t ahead = 0)
      : state_(std::make_shared<State>(std::move(job), count)) {
    threads = std::clamp<size_t>(threads, 1, std::max<size_t>(count, 1));
    state_->ahead = std::max(ahead, 2 * threads);
    for (size_t i = 0; i < threads; ++i) threads_.emplace_back([state = state_] { state->work(); });
  }
  ~InOrderWork() {
    state_->stop();
    for (std::thread& t : threads_) {
      if (abandoned_) {
        t.detach();
      } else {
        t.join();
      }
    }
  }
  InOrderWork(const InOrderWork&) = delete;
  InOrderWork& operator=(const InOrderWork&) = delete;

  // Waits for job `index` (taken in order, 0 first) and answers its result, or throws what it threw.
  Result take(size_t index) { return *take_unless(index, [] { return false; }); }

  // The same, but gives up (answering nothing) as soon as `give_up()` turns true while it waits;
  // it is asked every few milliseconds.
  std::optional<Result> take_unless(size_t index, const std::function<bool()>& give_up) {
    State& s = *state_;
    std::unique_lock<std::mutex> lock(s.mu);
    while (!s.slots[index].done) {
      if (give_up()) return std::nullopt;
      s.cv.wait_for(lock, std::chrono::milliseconds(10));
    }
    Slot slot = std::move(s.slots[index]);
    s.taken = index + 1;
    if (slot.error) s.stopped = true;
    s.cv.notify_all();
    lock.unlock();
    if (slot.error) std::rethrow_exception(slot.error);
    return std::move(*slot.result);
  }

  // No further job starts, and the destructor leaves the running ones to end on their own.
  void abandon() { abandoned_ = true; }

 private:
  struct Slot {
    bool done = false;
    std::optional<Result> result;
    std::exception_ptr error;
  };

  // Shared with the working threads, so that abandoned ones never outlive what they use.
  struct State {
    State(Job j, size_t count) : job(std::move(j)), slots(count) {}

    void stop() {
      {
        std::lock_guard<std::mutex> lock(mu);
        stopped = true;
      }
      cv.notify_all();
    }

    void work() {
      std::unique_lock<std::mutex> lock(mu);
      while (true) {
        cv.wait(lock, [&] { return stopped || next >= slots.size() || next < taken + ahead; });
        if (stopped || next >= slots.size()) return;
        size_t index = next++;
        lock.unlock();
        Slot slot;
        try {
          slot.result.emplace(job(index));
        } catch (...) {
          slot.error = std::current_exception();
        }
        slot.done = true;
        lock.lock();
        slots[index] = std::move(slot);
        cv.notify_all();
      }
    }

    Job job;
    size_t ahead = 2;
    std::mutex mu;
    std::condition_variable cv;
    std::vector<Slot> slots;
    size_t next = 0;   // the next job to start
    size_t taken = 0;  // results handed out so far
    bool stopped = false;
  };

  std::shared_ptr<State> state_;
  bool abandoned_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace phorvex
