// InteractiveReadGate: admission of background thumbnail jobs. At most six run at once; among
// waiting jobs the newest request starts first (a stack of tickets); and no job starts while an
// interactive read (a full-size preview, an Inspector read) is in progress. Jobs already running
// are never interrupted. Interactive reads themselves never wait here.
// Thread-safety: every member may be called from any thread. The mutex is held only for the
// short admission and release steps.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace phorvex {

class InteractiveReadGate {
  void release_job_slot();
  void leave_interactive_read();

 public:
  static constexpr uint32_t kMaxRunningJobs = 6;

  // Something held at the gate (a job slot, an interactive read), given back when destroyed.
  template <void (InteractiveReadGate::*Release)()>
  class Hold {
   public:
    explicit Hold(InteractiveReadGate* gate) : gate_(gate) {}
    Hold(Hold&& other) noexcept : gate_(other.gate_) { other.gate_ = nullptr; }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    Hold& operator=(Hold&&) = delete;
    ~Hold() {
      if (gate_) (gate_->*Release)();
    }

   private:
    InteractiveReadGate* gate_;
  };
  using JobSlot = Hold<&InteractiveReadGate::release_job_slot>;
  using InteractiveReadGuard = Hold<&InteractiveReadGate::leave_interactive_read>;

  InteractiveReadGate() = default;
  InteractiveReadGate(const InteractiveReadGate&) = delete;
  InteractiveReadGate& operator=(const InteractiveReadGate&) = delete;

  // Waits (without time-out) until this job may start, then takes a slot.
  JobSlot acquire_job_slot();
  // From now until the guard is released no waiting job starts.
  InteractiveReadGuard enter_interactive_read();

  // For tests and diagnostics.
  size_t waiting_jobs();
  uint32_t running_jobs();

  // The process-wide gate of the thumbnail queue.
  static InteractiveReadGate& global();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<uint64_t> waiting_;  // a stack: the newest ticket on top
  uint32_t running_ = 0;
  uint64_t next_ticket_ = 0;
  uint32_t interactive_reads_ = 0;
};

// Marks an interactive read on the process-wide gate.
InteractiveReadGate::InteractiveReadGuard enter_interactive_read();

}  // namespace phorvex
