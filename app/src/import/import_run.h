// The batch loop shared by imports and rescans: the walked files read through ExifTool 40 at a
// time (in sidecar write mode with their sidecars; each file's and sidecar's stamps taken just
// before its batch is read), a folder row, a photo row and the photo's
// keywords written per file, all inside one "BEGIN DEFERRED" transaction, and "import://progress"
// sent to every window after each batch. A batch that can't be read rolls the whole run back. A
// request to stop (quit_request.h) is not a failure: the run ends before its next batch and
// commits the batches it read, so the next import or rescan of the folder only adds the rest. A
// file without a real metadata record (vanished, empty, cut short, or ExifTool could not open
// it), or whose folder or photo row fails, counts as failed, is named with its reason, and its
// row stays as it was; so does a file the walk left out for its name. A failure of the database
// itself (a full disk, say) ends the run with the database's message and rolls all of it back.
// Thread-safety: runs on the caller's thread with the caller holding the catalog lock.
#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/shell.h"
#include "app/src/core/sqlite_db.h"
#include "app/src/exiftool/metadata_reader.h"

namespace phorvex {

inline constexpr size_t kImportBatchSize = 40;
inline constexpr const char* kImportProgressEvent = "import://progress";

// One read per path, in order, each with its metadata or why there is none
// (read_batch_outcomes).
using BatchReader =
    std::function<std::vector<BatchRead>(const std::vector<std::string>& paths, Sidecars sidecars)>;

// A file that was not written, with the reason: ExifTool's word for a file it could not read, or
// the database's.
struct FileFailure {
  std::string path;
  std::string reason;
};

struct ImportCounts {
  uint64_t written = 0;  // photo upserts that succeeded (rows left alone for pending edits too)
  uint64_t failed = 0;
  std::vector<FileFailure> failures;  // the failed files that can be named, in walk order
  uint64_t scanned = 0;  // files of the batches read
  uint64_t total = 0;    // files walked
  bool stopped = false;  // a request to stop ended the run before its last batch
};

// [{"path", "reason"}, ...] in the given order, as imports and rescans answer them.
nlohmann::ordered_json answer_failures(const std::vector<FileFailure>& failures);

struct ImportProgress {
  uint64_t scanned = 0;
  uint64_t total = 0;
  std::string current_file;
};

// Sends "import://progress" {scanned, total, currentFile} to every window; failures are ignored.
void emit_import_progress(Shell& shell, const ImportProgress& progress);

// Walks the normalized `start` and imports what it finds (see above), with folder chains ending at
// the normalized `root` (the start itself, or a file's folder). Throws Error: the database's
// message when the transaction can't begin or commit, the reader's message for a batch.
ImportCounts import_tree(Db& db, Shell& shell, const std::string& start, const std::string& root,
                         const BatchReader& read);

// Whole seconds since 1970, 0 for a clock set earlier.
int64_t current_unix_seconds();

}  // namespace phorvex
