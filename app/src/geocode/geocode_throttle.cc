/*
 * Paces callers by one shared time stamp: a caller sleeps off whatever remains of the spacing
 * since that stamp, then sets it anew as it leaves.
 */
#include "app/src/geocode/geocode_throttle.h"

#include <time.h>

#include <cerrno>

namespace phorvex {

namespace {

// timespec wants its nanoseconds below one second, so 1.1 s is split into 1 s and 100,000,000 ns.
// A failure other than EINTR answers zero, which ends the caller's loop.
std::chrono::nanoseconds nanosleep_once(std::chrono::nanoseconds d) {
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(d);
  timespec request{static_cast<time_t>(secs.count()), static_cast<long>((d - secs).count())};
  timespec left{0, 0};
  if (::nanosleep(&request, &left) != 0 && errno == EINTR) {
    return std::chrono::seconds(left.tv_sec) + std::chrono::nanoseconds(left.tv_nsec);
  }
  return std::chrono::nanoseconds::zero();
}

}  // namespace

GeocodeThrottle::GeocodeThrottle()
    : GeocodeThrottle([] { return std::chrono::steady_clock::now(); }, nanosleep_once) {}

GeocodeThrottle::GeocodeThrottle(Clock clock, Sleep sleep)
    : clock_(std::move(clock)), sleep_(std::move(sleep)) {}

void GeocodeThrottle::wait_turn() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (last_release_) {
    auto elapsed = clock_() - *last_release_;
    // An injected clock may step back; clamping keeps the wait within kSpacing.
    if (elapsed < std::chrono::nanoseconds::zero()) elapsed = std::chrono::nanoseconds::zero();
    if (elapsed < kSpacing) {
      std::chrono::nanoseconds left = kSpacing - elapsed;
      while (left > std::chrono::nanoseconds::zero()) left = sleep_(left);
    }
  }
  // Read again after the sleep, so that the time slept counts towards this release and not towards
  // the next gap.
  last_release_ = clock_();
}

GeocodeThrottle& GeocodeThrottle::global() {
  // Never deleted, so threads still running at process exit find a live mutex.
  static GeocodeThrottle* throttle = new GeocodeThrottle();
  return *throttle;
}

}  // namespace phorvex
