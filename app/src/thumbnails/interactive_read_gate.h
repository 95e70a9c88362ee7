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
 public:
  static constexpr uint32_t kMaxRunningJobs = 6;

  // A taken job slot; given back when destroyed.
  class JobSlot {
   public:
    explicit JobSlot(InteractiveReadGate* gate) : gate_(gate) {}
    JobSlot(JobSlot&& other) noexcept : gate_(other.gate_) { other.gate_ = nullptr; }
    JobSlot(const JobSlot&) = delete;
    JobSlot& operator=(const JobSlot&) = delete;
    JobSlot& operator=(JobSlot&&) = delete;
    ~JobSlot() {
      if (gate_) gate_->release_job_slot();
    }

   private:
    InteractiveReadGate* gate_;
  };

  // An interactive read in progress; it ends when the guard is destroyed.
  class InteractiveReadGuard {
   public:
    explicit InteractiveReadGuard(InteractiveReadGate* gate) : gate_(gate) {}
    InteractiveReadGuard(InteractiveReadGuard&& other) noexcept : gate_(other.gate_) { other.gate_ = nullptr; }
    InteractiveReadGuard(const InteractiveReadGuard&) = delete;
    InteractiveReadGuard& operator=(const InteractiveReadGuard&) = delete;
    InteractiveReadGuard& operator=(InteractiveReadGuard&&) = delete;
    ~InteractiveReadGuard() {
      if (gate_) gate_->leave_interactive_read();
    }

   private:
    InteractiveReadGate* gate_;
  };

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
  void release_job_slot();
  void leave_interactive_read();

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
