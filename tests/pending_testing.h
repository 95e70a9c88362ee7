// Test helper: waiting for a Pending answer in a test.
// Thread-safety: blocks the calling test thread until the answer arrives from whichever thread.
#pragma once

#include <future>
#include <memory>
#include <string>

#include "app/src/core/error.h"
#include "app/src/core/pending.h"

namespace phorvex::testing {

// Waits for a pending answer: its value, or its message thrown as Error.
template <typename T>
T settle(Pending<T> pending) {
  auto promise = std::make_shared<std::promise<T>>();
  std::future<T> future = promise->get_future();
  std::move(pending).start([promise](T value) { promise->set_value(std::move(value)); },
                           [promise](std::string message) {
                             promise->set_exception(std::make_exception_ptr(Error(message)));
                           });
  return future.get();
}

}  // namespace phorvex::testing
