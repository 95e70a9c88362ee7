#include "app/src/import/import_run.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>

#include "app/platform/quit_request.h"
#include "app/src/catalog/write_mode.h"
#include "app/src/core/in_order_work.h"
#include "app/src/core/savepoint.h"
#include "app/src/core/utf8.h"
#include "app/src/editing/disk_stamps.h"
#include "app/src/exiftool/exiftool_pool.h"
#include "app/src/import/folder_rows.h"
#include "app/src/import/photo_paths.h"
#include "app/src/import/photo_upsert.h"
#include "app/src/import/photo_walk.h"

namespace phorvex {

namespace {

bool in_transaction(Db& db) { return sqlite3_get_autocommit(db.handle()) == 0; }

void rollback_if_open(Db& db) {
  if (!in_transaction(db)) return;
  try {
    db.execute_batch("ROLLBACK");
  } catch (const Error&) {
    // Nothing more can be done; the caller reports the first failure.
  }
}

// A failure that leaves the run unable to go on: the database itself failed (full disk, I/O,
// memory, a damaged or read-only file), or SQLite ended the transaction on its own.
bool ends_the_run(Db& db, const SqliteError& e) {
  return catalog_file_failed(e) || !in_transaction(db);
}

// Writes the folder and photo rows of one file; the database's message when either fails.
// Throws the database's error when the run can't go on, so that nothing of it is committed.
std::optional<std::string> write_file(Db& db, FolderCache& folders, const std::string& root,
                                      const std::string& path, int64_t imported_at,
                                      const MetadataRead& read, const PhotoStamps& stamps) {
  try {
    std::string folder = parent_path(path).value_or(root);
    int64_t folder_id = ensure_folder(db, folders, folder, root);
    upsert_photo(db, folder_id, path, imported_at, read, stamps);
    return std::nullopt;
  } catch (const SqliteError& e) {
    if (ends_the_run(db, e)) throw;
    return std::string(e.what());
  } catch (const Error& e) {
    return std::string(e.what());
  }
}

// A batch's reads and the stamps of its files and sidecars, taken just before: a change made while
// ExifTool reads is then refused by the next save rather than taken for the catalog's own.
struct StampedReads {
  std::vector<PhotoStamps> stamps;
  std::vector<BatchRead> reads;
};

StampedReads stamp_and_read(const std::vector<std::string>& batch, Sidecars sidecars,
                            const BatchReader& read) {
  StampedReads out;
  SidecarFinder finder;
  for (const std::string& path : batch) out.stamps.push_back(photo_stamps_on_disk(path, finder));
  out.reads = read(batch, sidecars);
  return out;
}

}  // namespace

int64_t current_unix_seconds() {
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
  return std::max<int64_t>(seconds, 0);
}

nlohmann::ordered_json answer_failures(const std::vector<FileFailure>& failures) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const FileFailure& f : failures) {
    nlohmann::ordered_json entry;
    entry["path"] = lossy_utf8(f.path);
    entry["reason"] = lossy_utf8(f.reason);
    list.push_back(std::move(entry));
  }
  return list;
}

void emit_import_progress(Shell& shell, const ImportProgress& progress) {
  nlohmann::ordered_json payload;
  payload["scanned"] = progress.scanned;
  payload["total"] = progress.total;
  payload["currentFile"] = lossy_utf8(progress.current_file);
  try {
    shell.emit_all(kImportProgressEvent, payload.dump());
  } catch (const std::exception&) {
    // A window that can't be reached doesn't stop the import.
  }
}

ImportCounts import_tree(Db& db, Shell& shell, const std::string& start, const std::string& root,
                         const BatchReader& read) {
  PhotoWalk walk = walk_photos(start);
  ImportCounts counts;
  for (const std::string& path : walk.invalid_names) {
    ++counts.failed;
    counts.failures.push_back({path, "the file's name is not valid UTF-8"});
  }
  FolderCache folders;
  const int64_t imported_at = current_unix_seconds();
  const uint64_t total = walk.files.size();
  const Sidecars sidecars = read_write_mode(db) == WriteMode::kSidecar ? Sidecars::kRead : Sidecars::kIgnore;

  // Shared with the reads, which a run stopped by a quit leaves to end on their own.
  auto shared_batches = std::make_shared<std::vector<std::vector<std::string>>>();
  const std::vector<std::vector<std::string>>& batches = *shared_batches;
  for (size_t start = 0; start < walk.files.size(); start += kImportBatchSize) {
    const size_t end = std::min(walk.files.size(), start + kImportBatchSize);
    shared_batches->emplace_back(walk.files.begin() + start, walk.files.begin() + end);
  }

  db.execute_batch("BEGIN DEFERRED");
  try {
    // Batches are read several at once and applied in walk order. Once the process is quitting
    // no further batch is read or applied, and the reads under way are not waited for.
    InOrderWork<StampedReads> reads(
        batches.size(),
        [shared_batches, sidecars, read](size_t b) {
          return quit_requested() ? StampedReads{} : stamp_and_read((*shared_batches)[b], sidecars, read);
        },
        ExifToolPool::global().size_limit());
    counts.total = total;
    for (size_t b = 0; b < batches.size(); ++b) {
      std::optional<StampedReads> taken;
      if (!quit_requested()) taken = reads.take_unless(b, quit_requested);
      if (!taken) {
        // The batches applied so far are committed below; the rest waits for the next run.
        counts.stopped = true;
        reads.abandon();
        break;
      }
      const std::vector<std::string>& batch = batches[b];
      const StampedReads& stamped = *taken;
      const std::vector<BatchRead>& records = stamped.reads;
      for (size_t k = 0; k < batch.size(); ++k) {
        std::optional<std::string> failure;
        if (k < records.size() && records[k].read) {
          failure = write_file(db, folders, root, batch[k], imported_at, *records[k].read, stamped.stamps[k]);
        } else if (k < records.size() && !records[k].failure.empty()) {
          failure = records[k].failure;
        } else {
          failure = "exiftool returned nothing for " + lossy_utf8(batch[k]);
        }
        if (!failure) {
          ++counts.written;
          continue;
        }
        ++counts.failed;
        counts.failures.push_back({batch[k], std::move(*failure)});
      }
      counts.scanned += batch.size();
      emit_import_progress(shell, {counts.scanned, total, batch.back()});
    }
    db.execute_batch("COMMIT");
  } catch (...) {
    rollback_if_open(db);
    throw;
  }
  return counts;
}

}  // namespace phorvex
