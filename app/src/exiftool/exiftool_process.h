// ExifToolProcess: one long-lived ExifTool started with "-stay_open True -@ -", answering argument
// lists written to its standard input, one command at a time. Each command travels as argument
// lines ended by "-execute<N>" with a fresh random N; its standard output is read up to
// "{ready<N>}" and its standard error up to an "-echo4" line that carries N and the command's exit
// status, so an answer can never be taken for another command's, even when it is binary.
// A process that dies or misses its deadline is killed and reaped, and the command fails.
// Thread-safety: one thread uses a process at a time (the pool hands it out).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/platform/process_runner.h"

namespace phorvex {

// `arg` as one line of the argument stream (without its line end), or none when it can't travel
// that way. Lines the argument reader would change (a leading blank or "#", an empty argument,
// white space around "=" in "-TAG=VALUE", a line end inside) use the "#[CSTR]" escape, which
// carries every byte but "$" and "@".
std::optional<std::string> argfile_line(const std::string& arg);

// True when every argument travels as a line and none steers the argument stream ("-execute",
// "-stay_open", "-@", "-common_args", "-config", "--"): the command can run on a shared process.
bool can_share_process(const std::vector<std::string>& args);

class ExifToolProcess {
 public:
  // Starts `program` with `startup_args` followed by "-stay_open True -@ -". Throws
  // ProcessStartError when it can't be started.
  ExifToolProcess(const std::string& program, const std::vector<std::string>& startup_args);
  ~ExifToolProcess();
  ExifToolProcess(const ExifToolProcess&) = delete;
  ExifToolProcess& operator=(const ExifToolProcess&) = delete;

  // Runs one command whose arguments all have an argfile_line. Answers its exit status and both
  // streams, as a process started with the startup and command arguments would have. Throws
  // ProcessStartError when the process dies or gives no answer within `deadline`; the process
  // is then gone (alive() is false). When `stop` answers true before the answer is in, the
  // process is killed and reaped and ProcessStopped is thrown.
  ProcessOutput run(const std::vector<std::string>& args, std::chrono::milliseconds deadline,
                    const StopCheck& stop = {});

  bool alive() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // Asks the process to end ("-stay_open False"), waits up to `grace` and kills it after that.
  void close(std::chrono::milliseconds grace);

 private:
  void kill_and_reap();
  // Reaps a process whose pipe closed; answers how it ended.
  std::string reap_ended();
  void close_pipes();

  pid_t pid_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
  std::mt19937_64 random_;
};

}  // namespace phorvex
