// ExifToolPool: the long-lived ExifTool processes behind ExifToolCommand::output, so that a run
// costs ExifTool's work on the files instead of a Perl start. Processes are started on first use,
// up to min(cores, 8) of them, and kept apart by how they were started (program, the "-config"
// arguments, which are only read at start-up, and the environment ExifTool reads). Each process
// serves one command at a time; a caller waits while every process is busy. A process that dies
// or misses the deadline is replaced, and only the command it held fails; so is one whose command
// its caller stopped (a write giving way to the quit). Idle processes exit
// after a while. At exit every process is told "-stay_open False" and reaped; runs after that
// start a process of their own.
// Thread-safety: any thread may run commands concurrently.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/platform/process_runner.h"

namespace phorvex {

class ExifToolProcess;

class ExifToolPool {
 public:
  // The process-wide pool; its processes are ended at exit.
  static ExifToolPool& global();

  ExifToolPool();
  ~ExifToolPool();
  ExifToolPool(const ExifToolPool&) = delete;
  ExifToolPool& operator=(const ExifToolPool&) = delete;

  // Runs `args` (each with an argfile_line) on a process started as `program startup_args
  // -stay_open True -@ -`, as one command that must answer within `deadline`. Throws
  // ProcessStartError when no process can be started, or when the one running the command dies
  // or misses the deadline. When `stop` answers true before the answer is in, the process
  // running the command is killed (and replaced on the next run) and ProcessStopped is thrown.
  ProcessOutput run(const std::string& program, const std::vector<std::string>& startup_args,
                    const std::vector<std::string>& args, std::chrono::milliseconds deadline,
                    const StopCheck& stop = {});

  // Ends every process (busy ones when their command is done). Runs after this start one-shot
  // processes.
  void shutdown();

  // How many ExifTool processes were started, pooled and one-shot, since the program began.
  uint64_t processes_started() const;
  void count_one_shot();

  // The process ids of the live pool processes.
  std::vector<pid_t> pids() const;

  size_t size_limit() const;
  // The base deadline of a command (two minutes); ExifToolCommand adds time for large files.
  std::chrono::milliseconds deadline() const;

  // Tests: a smaller pool, a shorter deadline or idle time. Ends the idle processes.
  void set_limits_for_test(size_t size, std::chrono::milliseconds deadline, std::chrono::milliseconds idle_exit);

 private:
  struct Idle;
  struct Lease;

  Lease acquire(const std::string& key, const std::string& program, const std::vector<std::string>& startup_args);
  void release(Lease lease, bool keep);
  void end_idle_after_timeout();

  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Idle> idle_;
  struct Busy {
    pid_t pid;
    std::string key;
  };
  std::vector<Busy> busy_;
  size_t live_ = 0;
  size_t limit_;
  std::chrono::milliseconds deadline_;
  std::chrono::milliseconds idle_exit_;
  bool closed_ = false;
  uint64_t started_ = 0;
  std::thread janitor_;
  std::condition_variable janitor_cv_;
};

}  // namespace phorvex
