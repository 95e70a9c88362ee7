// Pending<T>: a result that is not ready when the function that promises it returns. It holds the
// step that starts the remaining work (on the blocking pool, say); when that work ends it hands
// over either the value or the message of its failure, exactly once, on whatever thread it ended.
// Whoever waits for it therefore holds no thread while the work waits or runs.
// Thread-safety: start() is called once, by one thread; the callbacks may run on any thread. If
// the work is dropped before it runs (the runtime shuts down), neither callback is called and the
// callbacks are destroyed.
#pragma once

#include <functional>
#include <string>
#include <utility>

namespace phorvex {

template <typename T>
class Pending {
 public:
  using Done = std::function<void(T value)>;
  using Failed = std::function<void(std::string message)>;
  using Start = std::function<void(Done done, Failed failed)>;

  explicit Pending(Start start) : start_(std::move(start)) {}

  // A result known at once.
  static Pending ready(T value) {
    return Pending([value = std::move(value)](Done done, Failed) mutable { done(std::move(value)); });
  }

  // Starts the work; `done` or `failed` is called when it ends (possibly before this returns).
  void start(Done done, Failed failed) && { start_(std::move(done), std::move(failed)); }

 private:
  Start start_;
};

}  // namespace phorvex
