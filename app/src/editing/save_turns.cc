/*
 * Blocks a caller until none of its photo ids is in one shared set, then claims them together;
 * destroying the returned turn erases them.
 */
#include "app/src/editing/save_turns.h"

#include <algorithm>

namespace phorvex {

SaveTurns& SaveTurns::global() {
  static SaveTurns turns;
  return turns;
}

SaveTurns::Turn SaveTurns::take(std::span<const int64_t> photo_ids) {
  std::vector<int64_t> ids(photo_ids.begin(), photo_ids.end());
  std::unique_lock<std::mutex> lock(mu_);
  freed_.wait(lock, [&] {
    return std::none_of(ids.begin(), ids.end(), [&](int64_t id) { return held_.count(id) > 0; });
  });
  held_.insert(ids.begin(), ids.end());
  return Turn(this, std::move(ids));
}

void SaveTurns::give_back(const std::vector<int64_t>& ids) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    for (int64_t id : ids) held_.erase(id);
  }
  // Each waiter needs different ids, so waking just one could pick a save that is still blocked.
  freed_.notify_all();
}

SaveTurns::Turn::~Turn() {
  if (owner_) owner_->give_back(ids_);
}

}  // namespace phorvex
