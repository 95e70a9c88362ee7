// run_process: starts a program with an argument vector (never through a shell), waits for it and
// answers its exit status with everything it wrote to standard output and standard error. Both
// pipes are drained together, so a child that fills one while we read the other never stalls.
// Standard input is /dev/null; no other descriptor of ours reaches the child.
// Thread-safety: any thread may run processes concurrently.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace phorvex {

struct ProcessOutput {
  // The exit code when the process exited; -1 when a signal ended it (see `signal`).
  int exit_code = 0;
  int signal = 0;
  std::string stdout_bytes;
  std::string stderr_bytes;

  bool success() const { return signal == 0 && exit_code == 0; }
};

// The process could not be started (program missing, not executable, resource limit). what() is
// the operating system's error text.
class ProcessStartError : public std::runtime_error {
 public:
  ProcessStartError(const std::string& message, int code) : std::runtime_error(message), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

// Runs `program` with `args` (argv[1..]); a program without "/" is looked up on PATH. Inherits
// the environment and the working folder. Throws ProcessStartError when nothing could be started.
ProcessOutput run_process(const std::string& program, const std::vector<std::string>& args);

}  // namespace phorvex
