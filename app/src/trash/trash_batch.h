// What an undo of a move to the Trash needs: each photo's catalog row as it was (every column
// with its SQLite type), its keyword links, its pending edits, and where each of its files went.
// One TrashBatch per trash_photos call, kept in the TrashUndoStore under a token (at most 20
// batches, oldest dropped). An undo takes the batch out while it works and gives back the photos
// it could not bring back, so a failed undo can be tried again.
// Thread-safety: plain values; the store functions run with the `trash_undo` lock held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/src/catalog/trash_undo_store.h"

namespace phorvex {

struct SqlBlob {
  std::vector<unsigned char> bytes;
  bool operator==(const SqlBlob&) const = default;
};

// One stored value with its type: NULL, INTEGER, REAL, TEXT (bytes as stored) or BLOB.
using SqlValue = std::variant<std::monostate, int64_t, double, std::string, SqlBlob>;

// A row as (column name, value) pairs, in the table's column order.
using RowSnapshot = std::vector<std::pair<std::string, SqlValue>>;

struct MovedFile {
  std::string former_path;
  std::string trash_path;
  // The item's identity in the Trash, so a file that the file manager has already put back is
  // still known as this one (0 and 0 when it couldn't be read).
  uint64_t device = 0;
  uint64_t inode = 0;
};

// The record of a file just moved to `trash_path`, with the identity of what is there.
MovedFile moved_file(std::string former_path, std::string trash_path);

// Whether the file at `path` (not following a final link) is the one that was moved.
bool is_same_file(const MovedFile& file, const std::string& path);

struct TrashedPhoto {
  int64_t photo_id = 0;
  RowSnapshot row;
  std::vector<int64_t> keyword_ids;
  std::vector<RowSnapshot> pending_rows;  // its rows of the pending-edits record, as stored
  std::vector<MovedFile> moved_files;  // the photo file first, then its backup and sidecar
  bool files_unchanged = false;  // its files were those the row's stamps describe when trashed
};

struct TrashBatch {
  uint64_t token = 0;
  std::vector<TrashedPhoto> photos;
};

inline constexpr size_t kKeptTrashBatches = 20;

// Stores `photos` under the next token (the first is 1), drops the oldest batch beyond 20 and
// answers the token.
uint64_t push_undo_batch(TrashUndoStore& store, std::vector<TrashedPhoto> photos);

// Takes the batch stored under `token` out of the store; none when it isn't there (never issued,
// already taken, or pushed out by newer batches).
std::optional<TrashBatch> take_undo_batch(TrashUndoStore& store, uint64_t token);

// Puts a batch taken out back under its own token, in token order (the 20-batch limit holds).
void return_undo_batch(TrashUndoStore& store, TrashBatch batch);

// The companion files a photo took to the Trash that are its sidecar (not its backup).
std::vector<const MovedFile*> moved_sidecars(const TrashedPhoto& photo);

}  // namespace phorvex
