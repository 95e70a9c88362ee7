// run_guarded: the outermost frame of every worker thread's job. Command bodies answer their own
// failures and packaged tasks keep theirs in their futures, so an exception reaching here is a
// fault in the plumbing around a job; it is written to standard error and the thread takes its
// next job instead of ending the process.
// Thread-safety: stateless; call from the thread that runs the job.
#pragma once

#include <exception>
#include <functional>
#include <iostream>

namespace phorvex {

inline void run_guarded(const std::function<void()>& job, const char* where) {
  try {
    job();
  } catch (const std::exception& e) {
    std::cerr << "internal fault in " << where << ": " << e.what() << std::endl;
  } catch (...) {
    std::cerr << "internal fault in " << where << ": unknown exception" << std::endl;
  }
}

}  // namespace phorvex
