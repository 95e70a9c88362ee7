#include "app/platform/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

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

// Owns the spawn attribute objects for the duration of one start.
class SpawnSetup {
 public:
  // `in_fd` -1 gives the child /dev/null as its standard input.
  SpawnSetup(int in_fd, int out_fd, int err_fd) {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attr_);
    int rc = in_fd < 0 ? posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0)
                       : posix_spawn_file_actions_adddup2(&actions_, in_fd, 0);
    if (rc == 0) rc = posix_spawn_file_actions_adddup2(&actions_, out_fd, 1);
    if (rc == 0) rc = posix_spawn_file_actions_adddup2(&actions_, err_fd, 2);
    // Whatever another thread opened without O_CLOEXEC still stays out of the child.
    if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
    // The child starts with default signal dispositions and an empty mask, whatever this thread
    // has blocked or ignored (an ignored SIGPIPE would otherwise be inherited).
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    if (rc == 0) rc = posix_spawnattr_setsigdefault(&attr_, &all);
    if (rc == 0) rc = posix_spawnattr_setsigmask(&attr_, &none);
    if (rc == 0) rc = posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    error_ = rc;
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attr_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  int error() const { return error_; }
  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attr() const { return &attr_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attr_;
  int error_ = 0;
};

// Reads both pipes until each reports end of file.
void drain(FileDescriptor& out, FileDescriptor& err, std::string& out_bytes, std::string& err_bytes) {
  char buf[65536];
  while (out.get() >= 0 || err.get() >= 0) {
    pollfd fds[2] = {{out.get(), POLLIN, 0}, {err.get(), POLLIN, 0}};
    int n = ::poll(fds, 2, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // Nothing sensible left to do; the wait below still reaps the child.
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
}

// Starts the child with the given descriptors as its standard streams.
pid_t spawn(const std::string& program, const std::vector<std::string>& args, int in_fd, int out_fd,
            int err_fd) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  SpawnSetup setup(in_fd, out_fd, err_fd);
  if (setup.error() != 0) throw_start_error(setup.error());
  bool search = program.find('/') == std::string::npos;
  int rc = search ? posix_spawnp(&pid, program.c_str(), setup.actions(), setup.attr(), argv.data(), environ)
                  : posix_spawn(&pid, program.c_str(), setup.actions(), setup.attr(), argv.data(), environ);
  if (rc != 0) throw_start_error(rc);
  return pid;
}

}  // namespace

PipedProcess start_piped_process(const std::string& program, const std::vector<std::string>& args) {
  Pipe in, out, err;
  make_pipe(in);
  make_pipe(out);
  make_pipe(err);
  PipedProcess child;
  child.pid = spawn(program, args, in.read_end.get(), out.write_end.get(), err.write_end.get());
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
  Pipe out, err;
  make_pipe(out);
  make_pipe(err);
  pid_t pid = spawn(program, args, -1, out.write_end.get(), err.write_end.get());
  out.write_end.reset();
  err.write_end.reset();

  ProcessOutput result;
  drain(out.read_end, err.read_end, result.stdout_bytes, result.stderr_bytes);

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw_start_error(errno);
  }
  if (WIFEXITED(status)) {
    result.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.exit_code = -1;
    result.signal = WTERMSIG(status);
  }
  return result;
}

}  // namespace phorvex
