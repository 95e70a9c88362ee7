/*
 * Keeps one ExifTool process open and runs commands on it by writing their arguments as lines to
 * its standard input. can_share_process decides whether a command may be sent this way and has to
 * approve the arguments before run, which relies on argfile_line accepting each one. run then
 * moves data through the three pipes at once until numbered end marks have arrived on both output
 * streams. When a command fails or is stopped, the process is reaped and its pipes closed, so the
 * object can't run another.
 */
#include "app/src/exiftool/exiftool_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <thread>

namespace phorvex {

namespace {

using Clock = std::chrono::steady_clock;

// The bytes 0x85 and 0xa0 count as well. They can be part of a UTF-8 letter, in which case the
// argument is merely escaped without need.
bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' ||
         c == '\x85' || c == '\xa0';
}

// True when the argument reader would take `arg` as a plain line unchanged: it drops empty lines
// and "#" comments, strips leading blanks and trailing line ends, and tidies blanks around the
// "=" of "-TAG=VALUE".
bool travels_plain(const std::string& arg) {
  if (arg.empty() || arg.front() == '#' || is_blank(arg.front())) return false;
  if (arg.find_first_of("\r\n") != std::string::npos) return false;
  if (arg.front() == '-') {
    size_t eq = arg.find('=');
    // Only the first "=" counts, so "-Caption-Abstract=x = y" stays plain while "-Title =x" and
    // "-Title= spaced" do not.
    if (eq != std::string::npos) {
      for (size_t i = 0; i < eq; ++i) {
        if (is_blank(arg[i])) return false;
      }
      if (eq + 1 < arg.size() && arg[eq + 1] == ' ') return false;
    }
  }
  return true;
}

// Writes without letting a closed pipe raise SIGPIPE in this process.
ssize_t write_quietly(int fd, const char* data, size_t size) {
  sigset_t pipe_signal, old;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  // A write to a closed pipe raises SIGPIPE for the calling thread. Blocked, it stays pending and
  // is taken away below; otherwise restoring the old mask would deliver it. errno is saved because
  // these calls may change it.
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &old);
  ssize_t rc = ::write(fd, data, size);
  int saved = errno;
  if (rc < 0 && saved == EPIPE) {
    timespec zero{0, 0};
    while (sigtimedwait(&pipe_signal, nullptr, &zero) > 0) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = saved;
  return rc;
}

std::string describe_status(int status) {
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  return "status " + std::to_string(status);
}

std::string describe_span(std::chrono::milliseconds span) {
  // 1500 ms prints as "1500 ms", 1000 ms as "1 second" and 120000 ms as "120 seconds".
  if (span.count() % 1000 != 0) return std::to_string(span.count()) + " ms";
  long long seconds = span.count() / 1000;
  return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

}  // namespace

std::optional<std::string> argfile_line(const std::string& arg) {
  if (travels_plain(arg)) return arg;
  // Neither character is escaped below, so an argument that needs escaping and contains one can't
  // be sent as a line.
  if (arg.find_first_of("$@") != std::string::npos) return std::nullopt;
  std::string line = "#[CSTR]";
  for (char c : arg) {
    switch (c) {
      case '\\': line += "\\\\"; break;
      case '"': line += "\\\""; break;
      case '\n': line += "\\n"; break;
      case '\r': line += "\\r"; break;
      default: line += c;
    }
  }
  return line;
}

bool can_share_process(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (!argfile_line(a)) return false;
    std::string lower;
    // Lowers ASCII letters only, independent of the locale.
    for (char c : a) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    // Options that steer the argument stream itself, or end the options.
    if (lower == "-stay_open" || lower == "-@" || lower == "-common_args" || lower == "-config" ||
        lower == "--" || lower.rfind("-execute", 0) == 0) {
      return false;
    }
  }
  return true;
}

ExifToolProcess::ExifToolProcess(const std::string& program, const std::vector<std::string>& startup_args) {
  std::random_device device;
  random_.seed((uint64_t{device()} << 32) ^ device());
  std::vector<std::string> args = startup_args;
  // Added after the caller's arguments, which therefore apply from the start. "-@ -" makes the
  // process read further arguments from standard input.
  for (const char* a : {"-stay_open", "True", "-@", "-"}) args.emplace_back(a);
  PipedProcess child = start_piped_process(program, args);
  pid_ = child.pid;
  in_ = child.stdin_fd;
  out_ = child.stdout_fd;
  err_ = child.stderr_fd;
  ::fcntl(in_, F_SETFL, ::fcntl(in_, F_GETFL) | O_NONBLOCK);
}

// Kills without any grace. Call close first for an orderly end; after it only a harmless second
// close_pipes is left to do here.
ExifToolProcess::~ExifToolProcess() {
  if (alive()) kill_and_reap();
  close_pipes();
}

// Throws ProcessStartError on a failure or timeout and ProcessStopped when `stop` returns true. An
// ExifTool error is no exception: it comes back as the exit code.
ProcessOutput ExifToolProcess::run(const std::vector<std::string>& args, std::chrono::milliseconds deadline,
                                   const StopCheck& stop) {
  if (!alive()) throw ProcessStartError("the exiftool process is gone", EPIPE);
  // A fresh number per command, so nothing an earlier command printed (or any binary output)
  // can pass for this command's end.
  std::string id = std::to_string(random_() % 1000000000000000000ull);
  // The status line comes last, after anything the command itself asked to echo.
  std::string text;
  for (const std::string& a : args) text += *argfile_line(a) + "\n";
  // For the number 42, standard error ends with "{done42:0}" when the status is 0, and standard
  // output ends with "{ready42}". Both marks are needed to know that neither stream has more to
  // come.
  text += "-echo4\n{done" + id + ":${status}}\n-execute" + id + "\n";
  const std::string ready = "{ready" + id + "}\n";
  const std::string done = "{done" + id + ":";

  ProcessOutput result;
  std::string& out = result.stdout_bytes;
  std::string& err = result.stderr_bytes;
  size_t written = 0, err_scan = 0;
  bool out_done = false, err_done = false;
  const Clock::time_point until = Clock::now() + deadline;
  char buf[65536];

  // The process is killed because the rest of an abandoned answer would otherwise still be in its
  // pipes.
  auto fail = [&](const std::string& why, int code) {
    kill_and_reap();
    throw ProcessStartError(why, code);
  };

  while (!out_done || !err_done) {
    // Measured against one fixed end time, so a slow trickle of output doesn't extend the
    // deadline.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) {
      fail("no answer from exiftool within " + describe_span(deadline), ETIMEDOUT);
    }
    if (stop && stop()) {
      kill_and_reap();
      throw ProcessStopped("the exiftool command was stopped before it ended");
    }
    pollfd fds[3];
    nfds_t n = 0;
    int in_slot = -1, out_slot = -1, err_slot = -1;
    // Only pipes with work left are polled, so their positions shift; -1 marks one that was left
    // out.
    if (written < text.size()) { in_slot = static_cast<int>(n); fds[n++] = {in_, POLLOUT, 0}; }
    if (!out_done) { out_slot = static_cast<int>(n); fds[n++] = {out_, POLLIN, 0}; }
    if (!err_done) { err_slot = static_cast<int>(n); fds[n++] = {err_, POLLIN, 0}; }
    // With a stop check the wait is at most 50 ms, so a stop is noticed soon. With 200 ms left it
    // waits 50 ms with the check and 201 ms without.
    const long long wait_ms = std::min<long long>(left.count() + 1, stop ? 50 : 60000);
    int rc = ::poll(fds, n, static_cast<int>(wait_ms));
    if (rc < 0) {
      if (errno == EINTR) continue;
      int code = errno;
      fail(std::string("waiting for exiftool failed: ") + std::strerror(code), code);
    }
    if (rc == 0) continue;

    if (in_slot >= 0 && fds[in_slot].revents != 0) {
      // The pipe doesn't block, so long arguments go out in pieces between reads. A blocking write
      // could wait forever on a process that itself waits for its output to be read.
      ssize_t got = write_quietly(in_, text.data() + written, text.size() - written);
      if (got > 0) {
        written += static_cast<size_t>(got);
      } else if (errno != EAGAIN && errno != EINTR) {
        throw ProcessStartError("the exiftool process ended before the command (" + reap_ended() + ")", EPIPE);
      }
    }
    for (int slot : {out_slot, err_slot}) {
      if (slot < 0 || fds[slot].revents == 0) continue;
      ssize_t got = ::read(fds[slot].fd, buf, sizeof buf);
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (got <= 0) {
        throw ProcessStartError("the exiftool process ended during the command (" + reap_ended() + ")", EPIPE);
      }
      if (slot == out_slot) {
        out.append(buf, static_cast<size_t>(got));
        // Tests the end of everything collected so far, so a mark split over two reads is still
        // found.
        if (out.size() >= ready.size() && out.compare(out.size() - ready.size(), ready.size(), ready) == 0) {
          out.resize(out.size() - ready.size());
          out_done = true;
        }
      } else {
        err.append(buf, static_cast<size_t>(got));
        size_t at = err.find(done, err_scan);
        if (at == std::string::npos) {
          // Steps back by the length of the mark, in case its beginning arrived at the end of this
          // read.
          err_scan = err.size() > done.size() ? err.size() - done.size() : 0;
          continue;
        }
        size_t end = err.find("}\n", at + done.size());
        // The mark is there but its status is incomplete. err_scan stays put, so the next read
        // finds the mark again.
        if (end == std::string::npos) continue;
        result.exit_code = std::atoi(err.c_str() + at + done.size());
        err.resize(at);
        err_done = true;
      }
    }
  }
  return result;
}

// Asks the process to leave, closes its input, and kills it if it is still running after `grace`.
void ExifToolProcess::close(std::chrono::milliseconds grace) {
  if (alive()) {
    static const char kStop[] = "-stay_open\nFalse\n";
    write_quietly(in_, kStop, sizeof kStop - 1);
    ::close(in_);
    in_ = -1;
    const Clock::time_point until = Clock::now() + grace;
    while (true) {
      int status = 0;
      pid_t got = ::waitpid(pid_, &status, WNOHANG);
      // An error other than an interruption means there is no such child to wait for, so it counts
      // as ended.
      if (got == pid_ || (got < 0 && errno != EINTR)) {
        pid_ = -1;
        break;
      }
      if (Clock::now() >= until) {
        kill_and_reap();
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  close_pipes();
}

// Collects the exit status for an error message, waiting at most about a second before killing.
// Needs a valid pid_.
std::string ExifToolProcess::reap_ended() {
  // A closed pipe means the process is ending; one that lingers is killed.
  int status = 0;
  const Clock::time_point until = Clock::now() + std::chrono::seconds(1);
  while (true) {
    pid_t got = ::waitpid(pid_, &status, WNOHANG);
    if (got == pid_) break;
    if (got < 0 && errno != EINTR) {
      status = 0;
      break;
    }
    if (Clock::now() >= until) {
      ::kill(pid_, SIGKILL);
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Once reaped, the number may be given to another process, so it must not be signalled again.
  pid_ = -1;
  close_pipes();
  return describe_status(status);
}

void ExifToolProcess::kill_and_reap() {
  // The test matters: kill with -1 would signal every process this one is allowed to reach.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }
  close_pipes();
}

// Setting each descriptor to -1 makes repeated calls harmless and avoids closing a number that has
// since been reused.
void ExifToolProcess::close_pipes() {
  for (int* fd : {&in_, &out_, &err_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

}  // namespace phorvex
