// GeocodeThrottle: spaces the requests to the geocoding service at least 1.1 s apart across the
// process. A lookup waits for its turn under the throttle's lock, sleeping while it holds it, so
// concurrent lookups leave one after another; the spacing runs between releases (the starts of
// requests), not from the end of the previous exchange. The clock and the sleep are injectable.
// Thread-safety: safe to share; never held together with the catalog's lock.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

namespace phorvex {

class GeocodeThrottle {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // Sleeps for up to the given time; answers what is left when a signal cut it short, else zero.
  using Sleep = std::function<std::chrono::nanoseconds(std::chrono::nanoseconds)>;

  static constexpr std::chrono::nanoseconds kSpacing{1'100'000'000};

  GeocodeThrottle();  // the monotonic clock and nanosleep
  GeocodeThrottle(Clock clock, Sleep sleep);
  GeocodeThrottle(const GeocodeThrottle&) = delete;
  GeocodeThrottle& operator=(const GeocodeThrottle&) = delete;

  // Returns when this request may start: at once for the first, else no sooner than 1.1 s after
  // the previous release.
  void wait_turn();

  // The process-wide throttle of every lookup.
  static GeocodeThrottle& global();

 private:
  std::mutex mutex_;
  std::optional<std::chrono::steady_clock::time_point> last_release_;
  Clock clock_;
  Sleep sleep_;
};

}  // namespace phorvex
