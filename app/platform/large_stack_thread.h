// Runs one function on a dedicated, named thread with an 8 MiB stack and hands its result back
// through the join. A thread that cannot be started is fatal ("unable to create thread with 8MiB
// stack: <error>", then abort), as is an exception escaping the function.
// Thread-safety: call from one thread; the function shares nothing with the caller until joined.
#pragma once

#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <utility>

namespace phorvex {

inline constexpr size_t kContextThreadStack = 8 * 1024 * 1024;

template <typename F>
auto run_on_large_stack(const char* name, F f) -> decltype(f()) {
  using R = decltype(f());
  struct Job {
    F f;
    const char* name;
    std::optional<R> result;
  } job{std::move(f), name, std::nullopt};

  auto body = [](void* arg) -> void* {
    auto* job = static_cast<Job*>(arg);
    pthread_setname_np(pthread_self(), job->name);
    try {
      job->result.emplace(job->f());
    } catch (const std::exception& e) {
      std::cerr << e.what() << std::endl;
      std::abort();
    }
    return nullptr;
  };

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, kContextThreadStack);
  pthread_t thread;
  if (rc == 0) rc = pthread_create(&thread, &attr, body, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    std::cerr << "unable to create thread with 8MiB stack: " << std::strerror(rc) << std::endl;
    std::abort();
  }
  pthread_join(thread, nullptr);
  return std::move(*job.result);
}

}  // namespace phorvex
