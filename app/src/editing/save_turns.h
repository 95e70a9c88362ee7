// Save turns: the photos the saves running at once are busy with. A save takes the photos of its
// next batch all at once, waiting while another save holds any of them, and gives them back once
// the catalog has recorded that batch. A save that waited plans those photos afresh: what the
// other save wrote is no longer pending, so it writes nothing for them and nothing fails.
// Taking a batch whole (never one photo while holding another) keeps two saves from waiting on
// each other.
// Thread-safety: SaveTurns is process-wide and safe from any thread; a Turn has one owner. A
// turn is never waited for with the catalog's `db` lock held.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <unordered_set>
#include <vector>

namespace phorvex {

class SaveTurns {
 public:
  static SaveTurns& global();

  // Holds a batch's photos until it goes away.
  class Turn {
   public:
    Turn(Turn&& other) noexcept : owner_(other.owner_), ids_(std::move(other.ids_)) { other.owner_ = nullptr; }
    Turn& operator=(Turn&&) = delete;
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    ~Turn();

   private:
    friend class SaveTurns;
    Turn(SaveTurns* owner, std::vector<int64_t> ids) : owner_(owner), ids_(std::move(ids)) {}
    SaveTurns* owner_;
    std::vector<int64_t> ids_;
  };

  // Waits until no other save holds any of `photo_ids`, then holds them all.
  Turn take(std::span<const int64_t> photo_ids);

 private:
  void give_back(const std::vector<int64_t>& ids);

  std::mutex mu_;
  std::condition_variable freed_;
  std::unordered_set<int64_t> held_;
};

}  // namespace phorvex
