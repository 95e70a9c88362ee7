// SetOnce<T>: a process-wide cell written once and then only read. A second set keeps the first
// value. Thread-safety: set and get may race freely; readers see either nothing or the value.
#pragma once

#include <mutex>
#include <optional>

namespace phorvex {

template <typename T>
class SetOnce {
 public:
  // Returns true when this call stored the value.
  bool set(T value) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (value_) return false;
    value_.emplace(std::move(value));
    return true;
  }
  std::optional<T> get() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return value_;
  }
  bool is_set() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return value_.has_value();
  }
  // Tests only: forget the value.
  void reset_for_test() {
    std::lock_guard<std::mutex> lock(mutex_);
    value_.reset();
  }

 private:
  mutable std::mutex mutex_;
  std::optional<T> value_;
};

}  // namespace phorvex
