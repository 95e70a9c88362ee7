// CallsInFlight: the page calls that have been taken but whose answers have not reached the page
// yet. The roads out of the process wait on it (with a bound) after asking long commands to stop,
// so the answer of a stopped command still reaches its caller before the process ends.
// Thread-safety: every member may be called from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>

namespace phorvex {

class CallsInFlight {
 public:
  // Held while one call is on its way; the call counts until the last copy is dropped.
  using Ticket = std::shared_ptr<void>;

  Ticket enter();
  bool idle();
  // Waits until no call is in flight or `limit` has passed; true when none is.
  bool wait_idle(std::chrono::milliseconds limit);

 private:
  void leave();

  std::mutex mutex_;
  std::condition_variable cv_;
  size_t count_ = 0;
};

// The most a way out waits for the answers of the calls still running. A long command stops at
// its next item and answers within a second or two, and the wait ends with the last answer; the
// bound only keeps a command that never answers from holding the process for good.
inline constexpr std::chrono::milliseconds kAnswersAtQuit{15000};

}  // namespace phorvex
