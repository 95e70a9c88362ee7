/*
 * Admits background jobs by a condition that each waiter rechecks under mutex_ whenever changed_
 * is notified. Releasing a slot or ending a read notifies, because either may let a job start.
 */
#include "app/src/thumbnails/interactive_read_gate.h"

namespace phorvex {

InteractiveReadGate::JobSlot InteractiveReadGate::acquire_job_slot() {
  std::unique_lock<std::mutex> lock(mutex_);
  const uint64_t ticket = next_ticket_++;
  waiting_.push_back(ticket);
  changed_.wait(lock, [&] {
    // With tickets 4, 5 and 6 waiting, only 6 can pass; 5 follows once 6 has been popped.
    return interactive_reads_ == 0 && running_ < kMaxRunningJobs && waiting_.back() == ticket;
  });
  waiting_.pop_back();
  ++running_;
  lock.unlock();
  // The next ticket on the stack may find a slot still free.
  changed_.notify_all();
  return JobSlot(this);
}

void InteractiveReadGate::release_job_slot() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    --running_;
  }
  // Wakes all waiters, since a single wake-up could reach a ticket that isn't on top and be lost.
  changed_.notify_all();
}

InteractiveReadGate::InteractiveReadGuard InteractiveReadGate::enter_interactive_read() {
  std::lock_guard<std::mutex> lock(mutex_);
  // No notification: a higher count can only hold jobs back.
  ++interactive_reads_;
  return InteractiveReadGuard(this);
}

void InteractiveReadGate::leave_interactive_read() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    --interactive_reads_;
  }
  changed_.notify_all();
}

size_t InteractiveReadGate::waiting_jobs() {
  std::lock_guard<std::mutex> lock(mutex_);
  return waiting_.size();
}

uint32_t InteractiveReadGate::running_jobs() {
  std::lock_guard<std::mutex> lock(mutex_);
  return running_;
}

InteractiveReadGate& InteractiveReadGate::global() {
  static InteractiveReadGate gate;
  return gate;
}

InteractiveReadGate::InteractiveReadGuard enter_interactive_read() {
  return InteractiveReadGate::global().enter_interactive_read();
}

}  // namespace phorvex
