/*
 * Keeps the undo batches in a queue sorted by token and recognises moved files by device and
 * inode. A push appends under a token one above the last, a take removes a batch, and a return
 * puts it back in its sorted place. Push and return both trim from the front, which is where the
 * lowest token sits.
 */
#include "app/src/trash/trash_batch.h"

#include <sys/stat.h>

#include <algorithm>
#include <memory>

namespace phorvex {

MovedFile moved_file(std::string former_path, std::string trash_path) {
  MovedFile file{std::move(former_path), std::move(trash_path)};
  struct stat st;
  if (::lstat(file.trash_path.c_str(), &st) == 0) {
    file.device = static_cast<uint64_t>(st.st_dev);
    file.inode = static_cast<uint64_t>(st.st_ino);
  }
  return file;
}

bool is_same_file(const MovedFile& file, const std::string& path) {
  struct stat st;
  // Inode 0 marks an identity that couldn't be read, and it matches nothing. The device is
  // compared too, because inode numbers are unique only within one file system.
  return file.inode != 0 && ::lstat(path.c_str(), &st) == 0 &&
         static_cast<uint64_t>(st.st_dev) == file.device && static_cast<uint64_t>(st.st_ino) == file.inode;
}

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
    // The contents are moved out before the erase drops the stored pointer; the iterator is
    // invalid afterwards, so the function returns at once.
    TrashBatch batch = std::move(**it);
    store.batches.erase(it);
    return batch;
  }
  return std::nullopt;
}

void return_undo_batch(TrashUndoStore& store, TrashBatch batch) {
  // The first higher token marks the place. With 3 to 22 kept, a returned 2 goes in front, makes
  // 21 batches and is dropped again by the trim.
  auto at = std::find_if(store.batches.begin(), store.batches.end(),
                         [&](const auto& kept) { return kept->token > batch.token; });
  store.batches.insert(at, std::make_shared<TrashBatch>(std::move(batch)));
  while (store.batches.size() > kKeptTrashBatches) store.batches.pop_front();
}

std::vector<const MovedFile*> moved_sidecars(const TrashedPhoto& photo) {
  std::vector<const MovedFile*> sidecars;
  if (photo.moved_files.empty()) return sidecars;
  const std::string backup = photo.moved_files.front().former_path + "_original";
  // Starts at 1 because the photo itself is at 0. The pointers refer into `photo`, so they hold
  // only while its file list is unchanged.
  for (size_t i = 1; i < photo.moved_files.size(); ++i) {
    if (photo.moved_files[i].former_path != backup) sidecars.push_back(&photo.moved_files[i]);
  }
  return sidecars;
}

}  // namespace phorvex
