/*
 * Counts running calls under a mutex and wakes the waiters whenever one ends; wait_idle rechecks
 * the count, so it sleeps on while others remain.
 */
#include "app/platform/calls_in_flight.h"

namespace phorvex {

CallsInFlight::Ticket CallsInFlight::enter() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++count_;
  }
  // The ticket owns no memory: its deleter only calls leave() on this object, which must therefore
  // outlive every ticket.
  return Ticket(static_cast<void*>(this), [](void* self) { static_cast<CallsInFlight*>(self)->leave(); });
}

void CallsInFlight::leave() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    --count_;
  }
  cv_.notify_all();
}

bool CallsInFlight::idle() {
  std::lock_guard<std::mutex> lock(mutex_);
  return count_ == 0;
}

bool CallsInFlight::wait_idle(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(mutex_);
  return cv_.wait_for(lock, limit, [this] { return count_ == 0; });
}

}  // namespace phorvex
