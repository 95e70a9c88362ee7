// Whether a photo's files are still those the catalog read: the stamps of the photo's file and of
// the sidecar beside it now, compared with the ones its row keeps (file_stamp.h). A write of the
// program refuses a photo whose file is gone or whose file or sidecar another program changed,
// replaced, created or deleted since the read, naming the photo; after a write of its own it keeps
// the new stamps, but only when the files were unchanged before it, so that its own write never
// hides another program's change. A file whose change time alone moved (a hard link, a backup
// made with links, chmod, an attribute, a move away and back) is compared by its digest
// (file_stamp.h): the same content passes.
// Thread-safety: reading stamps on disk is safe from any thread; the Db-taking functions run
// with the caller holding the catalog's `db` lock.
#pragma once

#include <cstdint>
#include <string>

#include "app/src/catalog/file_stamp.h"
#include "app/src/core/sqlite_db.h"
#include "app/src/exiftool/exif_data.h"
#include "app/src/exiftool/sidecar_file.h"

namespace phorvex {

// The photo's stamps on disk now: its file, and the sidecar `finder` finds for it (none when
// there is none) with the digest of its bytes. The photo's digest is not taken here.
PhotoStamps photo_stamps_on_disk(const std::string& photo_path, SidecarFinder& finder);
PhotoStamps photo_stamps_on_disk(const std::string& photo_path);

// `stamps` (taken just before `read` was read) with the photo's digest of that answer.
PhotoStamps with_answer_digest(PhotoStamps stamps, const ExifData& read);

// The stamps of the photo's files after a write of the program's own that found them as `before`
// describes: a photo whose size, modification time and inode did not change keeps its digest, any
// other gets the digest of its bytes.
PhotoStamps photo_stamps_after_own_write(const std::string& photo_path, const PhotoStamps& before);

// The refusals' words, each naming the photo by its file name.
std::string photo_gone_message(const std::string& photo_path);
std::string photo_changed_message(const std::string& photo_path);
std::string sidecar_changed_message(const std::string& photo_path, const std::string& sidecar_path);

// The reason the photo at `photo_path` can't be written as the catalog read it (one of the
// messages above), or none when its files are those `stored` describes. A sidecar unknown to an
// older row is not compared.
std::optional<std::string> changed_on_disk(const PhotoStamps& stored, const std::string& photo_path);

// Throws Error with changed_on_disk's reason.
void refuse_changed_on_disk(const PhotoStamps& stored, const std::string& photo_path);

// Whether the photo's files on disk are those its row describes (before a write of the program's
// own; see restamp_after_own_write). False for a row that was never stamped.
bool photo_files_unchanged(Db& db, int64_t photo_id, const std::string& photo_path);

// After a write of the program's own to the photo at `photo_path` (its new path after a move):
// keeps the files' new stamps when they were unchanged before it (`unchanged_before`), else leaves
// the row's stamps, so another program's earlier change is still refused.
void restamp_after_own_write(Db& db, int64_t photo_id, const std::string& photo_path,
                             bool unchanged_before);

}  // namespace phorvex
