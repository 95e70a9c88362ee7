// TrashUndoStore: the in-memory undo list of moves to the Trash (at most 20 batches and the last
// token handed out); the batches themselves belong to the trash module. Lives behind
// CatalogState's trash_undo lock, so only the holder of that lock reads or changes it.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

namespace phorvex {

struct TrashBatch;  // defined by the trash module

struct TrashUndoStore {
  std::deque<std::shared_ptr<TrashBatch>> batches;
  uint64_t last_token = 0;
};

}  // namespace phorvex
