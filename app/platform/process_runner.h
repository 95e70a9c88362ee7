// run_process: starts a program with an argument vector (never through a shell), waits for it and
// answers its exit status with everything it wrote to standard output and standard error. Both
// pipes are drained together, so a child that fills one while we read the other never stalls.
// Standard input is /dev/null; no other descriptor of ours reaches the child. A caller may give
// a stop check that ends the child early (killed and reaped).
// start_piped_process: starts a long-lived child whose three standard streams are pipes the
// caller keeps (all close-on-exec on our side, so no other child inherits them).
// Every child of either kind ends with the program, killed by the kernel (SIGKILL) when the
// program ends in any way.
// Thread-safety: any thread may run processes concurrently.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "app/src/core/error.h"

namespace phorvex {

struct ProcessOutput {
  // The exit code when the process exited; -1 when a signal ended it (see `signal`).
  int exit_code = 0;
  int signal = 0;
  std::string stdout_bytes;
  std::string stderr_bytes;

  bool success() const { return signal == 0 && exit_code == 0; }
};

// The process could not be started (program missing, not executable, resource limit), or a
// long-lived one stopped answering. what() is the operating system's error text, or what went
// wrong with the long-lived process.
class ProcessStartError : public Error {
 public:
  ProcessStartError(const std::string& message, int code) : Error(message), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

// A run its caller ended before the program finished (see StopCheck): the child was killed and
// reaped, and what it wrote is dropped.
class ProcessStopped : public ProcessStartError {
 public:
  explicit ProcessStopped(const std::string& message) : ProcessStartError(message, EINTR) {}
};

// Asked now and then while a child runs (at least every 50 ms); answering true ends the run.
using StopCheck = std::function<bool()>;

// Runs `program` with `args` (argv[1..]); a program without "/" is looked up on PATH. Inherits
// the environment and the working folder; the child is killed when the program ends. Throws ProcessStartError when nothing could be started.
ProcessOutput run_process(const std::string& program, const std::vector<std::string>& args);

// The same, but the child is killed as soon as `stop` answers true, and ProcessStopped is thrown
// once it is reaped.
ProcessOutput run_process(const std::string& program, const std::vector<std::string>& args, const StopCheck& stop);

// A started child and our ends of its standard input, output and error (-1 once closed). The
// caller closes the descriptors and reaps the child.
struct PipedProcess {
  pid_t pid = -1;
  int stdin_fd = -1;
  int stdout_fd = -1;
  int stderr_fd = -1;
};

// Starts `program` with `args` like run_process, with standard input a pipe too; the child is
// killed when the program ends, whichever thread started it. Throws ProcessStartError when
// nothing could be started.
PipedProcess start_piped_process(const std::string& program, const std::vector<std::string>& args);

// Looks `program` up the way run_process does: a name without "/" on PATH (the first executable
// regular file), any other path as it is. Empty when a name is on no PATH entry.
std::string resolve_program(const std::string& program);

}  // namespace phorvex
