// The process-wide request to stop: set once when the process is asked to end (the session's end,
// a quit, a termination signal), read by long commands between photos so that they end at the
// next photo instead of holding the exit until the last one. Work already begun on a photo is
// finished; what was not begun stays as it was (pending edits stay pending).
// Thread-safety: request and read from any thread (one atomic flag).
#pragma once

#include <atomic>

namespace phorvex {

namespace stop_request_detail {
inline std::atomic<bool>& flag() {
  static std::atomic<bool> requested{false};
  return requested;
}
}  // namespace stop_request_detail

inline void request_stop() { stop_request_detail::flag().store(true); }
inline bool stop_requested() { return stop_request_detail::flag().load(); }
// Tests only: the process goes on after a test asked it to stop.
inline void clear_stop_request_for_test() { stop_request_detail::flag().store(false); }

}  // namespace phorvex
