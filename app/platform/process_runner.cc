#include "app/platform/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "app/platform/regular_file.h"

extern char** environ;

namespace phorvex {

namespace {

struct Pipe {
  FileDescriptor read_end;
  FileDescriptor write_end;
};

[[noreturn]] void throw_start_error(int code) {
  throw ProcessStartError(std::strerror(code), code);
}

void make_pipe(Pipe& p) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw_start_error(errno);
  p.read_end.reset(fds[0]);
  p.write_end.reset(fds[1]);
}

// Reads both pipes until each reports end of file.
// Answers true when `stop` ended the child `pid` (killed, its pipes read to their end).
bool drain(FileDescriptor& out, FileDescriptor& err, std::string& out_bytes, std::string& err_bytes,
           pid_t pid = -1, const StopCheck& stop = {}) {
  char buf[65536];
  bool stopped = false;
  while (out.get() >= 0 || err.get() >= 0) {
    if (stop && !stopped && stop()) {
      ::kill(pid, SIGKILL);
      stopped = true;
    }
    pollfd fds[2] = {{out.get(), POLLIN, 0}, {err.get(), POLLIN, 0}};
    int n = ::poll(fds, 2, stop && !stopped ? 50 : -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      return stopped;  // Nothing sensible left to do; the wait below still reaps the child.
    }
    FileDescriptor* ends[2] = {&out, &err};
    std::string* sinks[2] = {&out_bytes, &err_bytes};
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
      if (got > 0) {
        sinks[i]->append(buf, static_cast<size_t>(got));
      } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        ends[i]->reset();
      }
    }
  }
  return stopped;
}

// The thread that starts children. The kernel sends a child its parent-death signal when the
// thread that started it ends, not when the process does; children, which must end with the
// program (and only then), are therefore started from this one thread, which lives as long as
// the program. Never destroyed: it may still be waiting for work when the program exits.
class Launcher {
 public:
  static Launcher& global() {
    static Launcher* launcher = new Launcher;
    return *launcher;
  }

  // Runs `job` on the launcher thread and answers its result (or rethrows its exception).
  pid_t run(std::function<pid_t()> job) {
    std::packaged_task<pid_t()> task(std::move(job));
    std::future<pid_t> result = task.get_future();
    {
      std::lock_guard<std::mutex> lock(mu_);
      jobs_.push_back(std::move(task));
    }
    cv_.notify_one();
    return result.get();
  }

 private:
  Launcher() { std::thread([this] { loop(); }).detach(); }

  void loop() {
    while (true) {
      std::packaged_task<pid_t()> task;
      {
        std::unique_lock<std::mutex> lock(mu_);
        cv_.wait(lock, [&] { return !jobs_.empty(); });
        task = std::move(jobs_.front());
        jobs_.pop_front();
      }
      task();
    }
  }

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::packaged_task<pid_t()>> jobs_;
};

// Starts the child like spawn, and has the kernel kill it (SIGKILL) when the calling thread ends:
// forked, the child asks for its parent-death signal before it runs the program. Between fork
// and exec the child makes only async-signal-safe calls. An exec failure comes back through a
// close-on-exec pipe.
pid_t spawn_ending_with_caller(const std::string& program, const std::vector<std::string>& args, int in_fd,
                               int out_fd, int err_fd) {
  const std::string path = resolve_program(program);
  if (path.empty()) throw_start_error(ENOENT);
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  Pipe failure;
  make_pipe(failure);
  const pid_t parent = ::getpid();
  const int report = failure.write_end.get();

  const pid_t pid = ::fork();
  if (pid < 0) throw_start_error(errno);
  if (pid == 0) {
    int code = 0;
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) code = errno;
    // The parent may have ended before the request took hold.
    if (code == 0 && ::getppid() != parent) ::_exit(127);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (code == 0 && (::dup2(in_fd, 0) < 0 || ::dup2(out_fd, 1) < 0 || ::dup2(err_fd, 2) < 0)) code = errno;
    // Whatever another thread opened without O_CLOEXEC still stays out of the program.
    if (code == 0) ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    if (code == 0) {
      ::execve(path.c_str(), argv.data(), environ);
      code = errno;
    }
    while (::write(report, &code, sizeof code) < 0 && errno == EINTR) {
    }
    ::_exit(127);
  }
  failure.write_end.reset();
  int code = 0;
  ssize_t got;
  while ((got = ::read(failure.read_end.get(), &code, sizeof code)) < 0 && errno == EINTR) {
  }
  if (got == static_cast<ssize_t>(sizeof code)) {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    throw_start_error(code);
  }
  return pid;
}

}  // namespace

PipedProcess start_piped_process(const std::string& program, const std::vector<std::string>& args) {
  Pipe in, out, err;
  make_pipe(in);
  make_pipe(out);
  make_pipe(err);
  PipedProcess child;
  // A long-lived child (an ExifTool worker) ends with the program, even when the program is
  // killed, so that no write of it finishes after the program can no longer record it.
  child.pid = Launcher::global().run([&] {
    return spawn_ending_with_caller(program, args, in.read_end.get(), out.write_end.get(), err.write_end.get());
  });
  child.stdin_fd = in.write_end.release();
  child.stdout_fd = out.read_end.release();
  child.stderr_fd = err.read_end.release();
  return child;
}

std::string resolve_program(const std::string& program) {
  if (program.find('/') != std::string::npos) return program;
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/bin:/usr/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + program;
    struct stat st;
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    start = end + 1;
  }
  return {};
}

ProcessOutput run_process(const std::string& program, const std::vector<std::string>& args) {
  return run_process(program, args, StopCheck{});
}

ProcessOutput run_process(const std::string& program, const std::vector<std::string>& args, const StopCheck& stop) {
  Pipe out, err;
  make_pipe(out);
  make_pipe(err);
  FileDescriptor nothing(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (nothing.get() < 0) throw_start_error(errno);
  // Ends with the program too: a write it runs never finishes after the program can no longer
  // record it.
  pid_t pid = Launcher::global().run([&] {
    return spawn_ending_with_caller(program, args, nothing.get(), out.write_end.get(), err.write_end.get());
  });
  nothing.reset();
  out.write_end.reset();
  err.write_end.reset();

  ProcessOutput result;
  const bool stopped = drain(out.read_end, err.read_end, result.stdout_bytes, result.stderr_bytes, pid, stop);

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw_start_error(errno);
  }
  if (stopped) throw ProcessStopped("the run was stopped before it ended");
  if (WIFEXITED(status)) {
    result.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.exit_code = -1;
    result.signal = WTERMSIG(status);
  }
  return result;
}

}  // namespace phorvex
