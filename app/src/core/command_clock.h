// CommandClock: when the command running on this thread was sent. A statement that finds the
// catalog locked by another process waits its busy time from then (Db::set_busy_timeout), with a
// short grace, so commands queued one behind another don't each wait the whole time again.
// Thread-safety: one per thread, made and ended on the thread that runs the command.
#pragma once

#include <chrono>
#include <optional>

namespace phorvex {

class CommandClock {
 public:
  explicit CommandClock(std::chrono::steady_clock::time_point sent);
  ~CommandClock();
  CommandClock(const CommandClock&) = delete;
  CommandClock& operator=(const CommandClock&) = delete;

  // When the command running on this thread was sent; none outside a command.
  static std::optional<std::chrono::steady_clock::time_point> sent_here();

 private:
  std::optional<std::chrono::steady_clock::time_point> outer_;
};

}  // namespace phorvex
