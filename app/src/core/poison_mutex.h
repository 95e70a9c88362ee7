// PoisonMutex<T>: a value behind a mutex that becomes "poisoned" when a holder fails with an
// internal fault (any exception that is not a phorvex::Error) while holding it. Every later lock
// then fails with the poisoned-lock message. Ordinary Errors pass through without poisoning.
// Thread-safety: safe to share between threads; `with` serialises all access to the value.
#pragma once

#include <atomic>
#include <mutex>
#include <type_traits>
#include <utility>

#include "app/src/core/error.h"

namespace phorvex {

inline constexpr const char* kPoisonedLockMessage = "poisoned lock: another task failed inside";

template <typename T>
class PoisonMutex {
 public:
  PoisonMutex() = default;
  explicit PoisonMutex(T value) : value_(std::move(value)) {}
  PoisonMutex(const PoisonMutex&) = delete;
  PoisonMutex& operator=(const PoisonMutex&) = delete;

  // Runs f(value) with the lock held and returns its result. Throws Error(kPoisonedLockMessage)
  // when the lock is poisoned.
  template <typename F>
  decltype(auto) with(F&& f) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (poisoned_.load()) throw Error(kPoisonedLockMessage);
    try {
      return std::forward<F>(f)(value_);
    } catch (const Error&) {
      throw;
    } catch (...) {
      poisoned_.store(true);
      throw;
    }
  }

  bool is_poisoned() const { return poisoned_.load(); }

 private:
  std::mutex mutex_;
  std::atomic<bool> poisoned_{false};
  T value_;
};

}  // namespace phorvex
