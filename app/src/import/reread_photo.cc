/*
 * Looks up the photo's folder and path, reads its metadata as a batch of one and upserts the
 * result. An unknown id or a failed read returns before anything is written.
 */
#include "app/src/import/reread_photo.h"

#include "app/src/editing/disk_stamps.h"
#include "app/src/exiftool/metadata_reader.h"
#include "app/src/import/import_run.h"
#include "app/src/import/photo_upsert.h"

namespace phorvex {

void reread_photo(Db& db, int64_t photo_id, WriteMode mode) {
  Statement stmt = db.prepare("SELECT folder_id, path FROM photos WHERE id = ?1");
  stmt.bind(1, photo_id);
  if (!stmt.step()) return;
  const int64_t folder_id = stmt.get_int64(0);
  const std::string path = stmt.get_text(1);
  stmt.reset();

  // Taken before the read: if the file changes in between, the row carries the older stamps and
  // the change can still be noticed.
  const PhotoStamps stamps = photo_stamps_on_disk(path);
  std::vector<std::optional<MetadataRead>> reads =
      read_batch({path}, mode == WriteMode::kSidecar ? Sidecars::kRead : Sidecars::kIgnore);
  if (reads.empty() || !reads.front()) return;
  upsert_photo(db, folder_id, path, current_unix_seconds(), *reads.front(), stamps);
}

}  // namespace phorvex
