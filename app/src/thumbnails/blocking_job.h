// run_blocking: runs image or ExifTool work on the runtime's blocking pool and waits for it. A
// failure of the job that is not an Error (an internal fault, a dropped job at shutdown) becomes
// an Error with its text, so the command still answers one message.
// Thread-safety: any thread except a blocking-pool thread that the job might need.
#pragma once

#include <exception>
#include <type_traits>
#include <utility>

#include "app/platform/task_runtime.h"
#include "app/src/core/error.h"

namespace phorvex {

template <typename F>
auto run_blocking(F&& job) -> std::invoke_result_t<F> {
  auto future = TaskRuntime::global().spawn_blocking(std::forward<F>(job));
  try {
    return future.get();
  } catch (const Error&) {
    throw;
  } catch (const std::exception& e) {
    throw Error(e.what());
  }
}

}  // namespace phorvex
