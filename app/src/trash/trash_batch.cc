#include "app/src/trash/trash_batch.h"

#include <memory>

namespace phorvex {

uint64_t push_undo_batch(TrashUndoStore& store, std::vector<TrashedPhoto> photos) {
  store.last_token += 1;
  auto batch = std::make_shared<TrashBatch>();
  batch->token = store.last_token;
  batch->photos = std::move(photos);
  store.batches.push_back(std::move(batch));
  while (store.batches.size() > kKeptTrashBatches) store.batches.pop_front();
  return store.last_token;
}

std::optional<TrashBatch> take_undo_batch(TrashUndoStore& store, uint64_t token) {
  for (auto it = store.batches.begin(); it != store.batches.end(); ++it) {
    if ((*it)->token != token) continue;
    TrashBatch batch = std::move(**it);
    store.batches.erase(it);
    return batch;
  }
  return std::nullopt;
}

}  // namespace phorvex
