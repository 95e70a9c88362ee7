/*
 * Hands running ExifTool processes to one command at a time and keeps them for the next. run()
 * describes the process it needs as a key; acquire() finds an idle one with that key, starts one
 * or waits, and release() puts it back or ends it. live_ counts the slots in use, including those
 * of processes still starting, and is held against limit_. mu_ guards the lists and counters but
 * is let go while a process starts, runs a command or closes, so one slow process doesn't hold up
 * the others. After shutdown() acquire() gives an empty lease, and run() starts a process for that
 * command alone.
 */
#include "app/src/exiftool/exiftool_pool.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "app/src/exiftool/exiftool_process.h"

namespace phorvex {

namespace {

using Clock = std::chrono::steady_clock;

// How long a process told to stop may take before it is killed.
constexpr std::chrono::milliseconds kStopGrace{2000};

// What a started process has taken from its surroundings besides its arguments: the program file
// as it was (a replaced program starts new processes), the folder it runs in and the variables
// ExifTool reads (its configuration's home, the local time zone).
std::string surroundings(const std::string& program) {
  std::string key;
  struct stat st;
  // A program swapped by renaming changes the inode, one rewritten in place the modification time.
  // If stat fails, the key simply lacks this part.
  if (::stat(program.c_str(), &st) == 0) {
    for (long long v : {static_cast<long long>(st.st_dev), static_cast<long long>(st.st_ino),
                        static_cast<long long>(st.st_mtim.tv_sec), static_cast<long long>(st.st_mtim.tv_nsec)}) {
      key += std::to_string(v) + ':';
    }
  }
  std::error_code ec;
  key += std::filesystem::current_path(ec).string();
  for (const char* name : {"HOME", "EXIFTOOL_HOME", "TZ"}) {
    const char* value = std::getenv(name);
    key += '\0';
    // The "=" tells a variable set to nothing from one that isn't set: TZ unset adds nothing after
    // the separator, an empty TZ adds "=", and TZ=UTC adds "=UTC".
    key += value ? std::string("=") + value : std::string();
  }
  return key;
}

size_t default_limit() {
  unsigned cores = std::thread::hardware_concurrency();
  // hardware_concurrency may answer 0 when it can't tell, which counts as one core; 4 cores give 4
  // processes, 32 give 8.
  return std::clamp<size_t>(cores == 0 ? 1 : cores, 1, 8);
}

}  // namespace

// release() appends to idle_, so the list runs from the longest unused to the most recently used.
struct ExifToolPool::Idle {
  std::string key;
  std::unique_ptr<ExifToolProcess> process;
  Clock::time_point since;
};

// Owns the process while a command runs on it; a lease without a process means the pool is closed.
struct ExifToolPool::Lease {
  std::string key;
  std::unique_ptr<ExifToolProcess> process;
  pid_t pid = -1;  // kept: a process that died no longer knows it
};

ExifToolPool& ExifToolPool::global() {
  // Never destroyed: threads still running at exit may reach it. The exit handler ends the
  // processes.
  static ExifToolPool* pool = [] {
    auto* p = new ExifToolPool;
    std::atexit([] { ExifToolPool::global().shutdown(); });
    return p;
  }();
  return *pool;
}

ExifToolPool::ExifToolPool()
    : limit_(default_limit()), deadline_(std::chrono::minutes(2)), idle_exit_(std::chrono::minutes(2)) {}

ExifToolPool::~ExifToolPool() { shutdown(); }

ProcessOutput ExifToolPool::run(const std::string& program, const std::vector<std::string>& startup_args,
                                const std::vector<std::string>& args, std::chrono::milliseconds deadline,
                                const StopCheck& stop) {
  // Process arguments can't contain a NUL, so as a separator it keeps {"ab", "c"} and {"a", "bc"}
  // from giving the same key.
  std::string key = surroundings(program) + '\0' + program;
  for (const std::string& a : startup_args) key += '\0' + a;
  Lease lease = acquire(key, program, startup_args);
  if (!lease.process) {
    count_one_shot();
    std::vector<std::string> all = startup_args;
    all.insert(all.end(), args.begin(), args.end());
    return run_process(program, all, stop);
  }
  try {
    ProcessOutput out = lease.process->run(args, deadline, stop);
    release(std::move(lease), true);
    return out;
  } catch (...) {
    // After a failure the process may be dead or still busy with this command, and a late answer
    // could be taken for the next one's, so it isn't kept.
    release(std::move(lease), false);
    throw;
  }
}

ExifToolPool::Lease ExifToolPool::acquire(const std::string& key, const std::string& program,
                                          const std::vector<std::string>& startup_args) {
  std::unique_lock<std::mutex> lock(mu_);
  std::unique_ptr<ExifToolProcess> victim;
  // Each wake-up checks everything again, since another thread may have taken the slot or the idle
  // process first.
  while (true) {
    if (closed_) return Lease{};
    // The most recently used process of this kind first: it is the warmest.
    for (size_t i = idle_.size(); i-- > 0;) {
      if (idle_[i].key != key) continue;
      Lease lease{key, std::move(idle_[i].process)};
      lease.pid = lease.process->pid();
      idle_.erase(idle_.begin() + static_cast<ptrdiff_t>(i));
      busy_.push_back(Busy{lease.pid, key});
      return lease;
    }
    if (live_ < limit_) break;
    // Full. An idle process of another kind makes room while this kind has less than half the
    // pool; past that, waiting for a busy one of this kind is cheaper than starting another.
    size_t kind = std::count_if(busy_.begin(), busy_.end(), [&](const Busy& b) { return b.key == key; });
    // With a limit of 8, a kind with 3 busy processes may push out an idle one, while a kind with
    // 4 waits. The lower bound of 1 lets a pool of one process still change kind. The front of
    // idle_ is the one unused for longest.
    if (kind < std::max<size_t>(1, limit_ / 2) && !idle_.empty()) {
      victim = std::move(idle_.front().process);
      idle_.erase(idle_.begin());
      --live_;
      break;
    }
    cv_.wait(lock);
  }
  // The slot is taken before the lock is let go, so that other threads don't start processes past
  // the limit meanwhile. A victim's slot passes straight to the new process.
  ++live_;
  lock.unlock();
  if (victim) victim->close(kStopGrace);
  std::unique_ptr<ExifToolProcess> process;
  try {
    process = std::make_unique<ExifToolProcess>(program, startup_args);
  } catch (...) {
    // The start failed: the reserved slot goes back and a waiting caller may try.
    lock.lock();
    --live_;
    cv_.notify_one();
    throw;
  }
  lock.lock();
  ++started_;
  busy_.push_back(Busy{process->pid(), key});
  // The thread comes with the first pooled process. Once closed_ is set, shutdown() has already
  // collected janitor_ for joining, so no new one may start.
  if (!janitor_.joinable() && !closed_) janitor_ = std::thread([this] { end_idle_after_timeout(); });
  pid_t pid = process->pid();
  return Lease{key, std::move(process), pid};
}

void ExifToolPool::release(Lease lease, bool keep) {
  std::unique_lock<std::mutex> lock(mu_);
  std::erase_if(busy_, [&](const Busy& b) { return b.pid == lease.pid; });
  // The process may have exited after its answer, so it is asked again before it goes back among
  // the idle ones.
  if (keep && !closed_ && lease.process->alive()) {
    idle_.push_back(Idle{std::move(lease.key), std::move(lease.process), Clock::now()});
    cv_.notify_one();
    return;
  }
  --live_;
  cv_.notify_one();
  // Closing can take up to kStopGrace, too long to hold the lock; the slot is already free by now.
  lock.unlock();
  lease.process->close(kStopGrace);
}

void ExifToolPool::end_idle_after_timeout() {
  std::unique_lock<std::mutex> lock(mu_);
  while (!closed_) {
    // Wakes four times per idle time: with two minutes that is every 30 s, so a process ends
    // roughly 2 to 2.5 minutes after its last use. The 10 ms floor keeps a tiny idle time from
    // becoming a busy loop.
    janitor_cv_.wait_for(lock, std::max<std::chrono::milliseconds>(idle_exit_ / 4, std::chrono::milliseconds(10)));
    if (closed_) break;
    std::vector<std::unique_ptr<ExifToolProcess>> ending;
    Clock::time_point now = Clock::now();
    // The index moves on only when nothing was erased, because erase shifts the next entry into
    // its place.
    for (size_t i = 0; i < idle_.size();) {
      if (now - idle_[i].since >= idle_exit_) {
        ending.push_back(std::move(idle_[i].process));
        idle_.erase(idle_.begin() + static_cast<ptrdiff_t>(i));
        --live_;
      } else {
        ++i;
      }
    }
    if (ending.empty()) continue;
    // Several slots may have come free at once, so every waiting caller is woken.
    cv_.notify_all();
    lock.unlock();
    for (auto& p : ending) p->close(kStopGrace);
    lock.lock();
  }
}

// Busy processes aren't touched here: release() sees closed_ and ends them when their command is
// done. A second call finds no idle process and no thread to join, so the exit handler and the
// destructor may both call it.
void ExifToolPool::shutdown() {
  std::vector<Idle> ending;
  std::thread janitor;
  {
    std::lock_guard<std::mutex> lock(mu_);
    closed_ = true;
    ending = std::move(idle_);
    idle_.clear();
    live_ -= ending.size();
    // Moved out so that it can be joined without the lock, which the thread itself needs to see
    // closed_ and finish.
    janitor = std::move(janitor_);
  }
  janitor_cv_.notify_all();
  cv_.notify_all();
  // Told together, the processes end together.
  std::vector<std::thread> closers;
  for (Idle& idle : ending) {
    // The raw pointer stays valid because `ending` keeps the processes until the closers are
    // joined.
    closers.emplace_back([p = idle.process.get()] { p->close(kStopGrace); });
  }
  for (std::thread& t : closers) t.join();
  if (janitor.joinable()) janitor.join();
}

uint64_t ExifToolPool::processes_started() const {
  std::lock_guard<std::mutex> lock(mu_);
  return started_;
}

void ExifToolPool::count_one_shot() {
  std::lock_guard<std::mutex> lock(mu_);
  ++started_;
}

// A process still starting or already being closed is in neither list and so isn't reported.
std::vector<pid_t> ExifToolPool::pids() const {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<pid_t> all;
  for (const Busy& busy : busy_) all.push_back(busy.pid);
  for (const Idle& idle : idle_) all.push_back(idle.process->pid());
  return all;
}

size_t ExifToolPool::size_limit() const {
  std::lock_guard<std::mutex> lock(mu_);
  return limit_;
}

std::chrono::milliseconds ExifToolPool::deadline() const {
  std::lock_guard<std::mutex> lock(mu_);
  return deadline_;
}

void ExifToolPool::set_limits_for_test(size_t size, std::chrono::milliseconds deadline,
                                       std::chrono::milliseconds idle_exit) {
  std::vector<Idle> ending;
  {
    std::lock_guard<std::mutex> lock(mu_);
    limit_ = size;
    deadline_ = deadline;
    idle_exit_ = idle_exit;
    // Only idle processes end; busy ones stay counted in live_, which may therefore be above a
    // smaller new limit for a while.
    ending = std::move(idle_);
    idle_.clear();
    live_ -= ending.size();
  }
  // The thread must wait anew by the new idle time, and callers waiting for a slot must check the
  // new limit.
  janitor_cv_.notify_all();
  cv_.notify_all();
  for (Idle& idle : ending) idle.process->close(kStopGrace);
}

}  // namespace phorvex
