// Blocking work for commands: image or ExifTool work runs on the runtime's blocking pool.
// run_blocking waits for it; blocking_pending answers from its completion instead, so the thread
// that asked (a runtime worker) is free while the job waits for a slot or runs. A failure of the
// job that is not an Error (an internal fault) becomes its text, so the command still answers
// one message; a job dropped at shutdown answers neither way (see Pending).
// Thread-safety: run_blocking from any thread except a blocking-pool thread that the job might
// need; blocking_pending from any thread.
#pragma once

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include "app/platform/task_runtime.h"
#include "app/src/core/error.h"
#include "app/src/core/pending.h"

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

template <typename F>
auto blocking_pending(F job) -> Pending<std::invoke_result_t<F>> {
  using R = std::invoke_result_t<F>;
  return Pending<R>([job = std::move(job)](typename Pending<R>::Done done,
                                           typename Pending<R>::Failed failed) mutable {
    TaskRuntime::global().spawn_blocking(
        [job = std::move(job), done = std::move(done), failed = std::move(failed)]() mutable {
          std::optional<R> value;
          try {
            value.emplace(job());
          } catch (const std::exception& e) {
            failed(e.what());
            return;
          }
          done(std::move(*value));
        });
  });
}

}  // namespace phorvex
