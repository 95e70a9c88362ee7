/*
 * Worker threads claim batch indexes in order under one mutex, read with it released and park each
 * result in its slot, where take waits for it. Workers and caller share one condition variable,
 * hence notify_all.
 */
#include "app/src/import/batch_reads.h"

#include <algorithm>

namespace phorvex {

// Keeps a reference to the batches, which must outlive the object.
BatchReads::BatchReads(const std::vector<std::vector<std::string>>& batches, const Reader& read, size_t threads)
    : batches_(batches), read_(read), slots_(batches.size()) {
  threads = std::clamp<size_t>(threads, 1, std::max<size_t>(batches.size(), 1));
  ahead_ = 2 * threads;
  for (size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

BatchReads::~BatchReads() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
  }
  cv_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void BatchReads::work() {
  std::unique_lock<std::mutex> lock(mu_);
  while (true) {
    // With 4 threads ahead_ is 8: until batch 0 is taken, batches 0 to 7 may start and batch 8
    // waits.
    cv_.wait(lock, [&] { return stop_ || next_ >= batches_.size() || next_ < taken_ + ahead_; });
    if (stop_ || next_ >= batches_.size()) return;
    size_t index = next_++;
    lock.unlock();
    Slot slot;
    try {
      slot.records = read_(batches_[index]);
    } catch (...) {
      slot.error = std::current_exception();
    }
    slot.done = true;
    lock.lock();
    slots_[index] = std::move(slot);
    cv_.notify_all();
  }
}

BatchReads::Records BatchReads::take(size_t index) {
  std::unique_lock<std::mutex> lock(mu_);
  cv_.wait(lock, [&] { return slots_[index].done; });
  Slot slot = std::move(slots_[index]);
  taken_ = index + 1;
  // No further batch is claimed after this; reads under way still finish, and the destructor joins
  // them.
  if (slot.error) stop_ = true;
  cv_.notify_all();
  lock.unlock();
  if (slot.error) std::rethrow_exception(slot.error);
  return std::move(slot.records);
}

}  // namespace phorvex
