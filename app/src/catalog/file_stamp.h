// FileStamp: what tells a file apart from the one the catalog read: its size, its modification
// time (whole seconds in `file_size`/`file_mtime`, nanoseconds beside them), its change time and
// its inode. Another program's write, even one that keeps the size and puts the modification time
// back, changes the change time; a file replaced by another has another inode.
// When only the change time moved (a hard link made or removed, a backup made with links, a
// permission or attribute change, a move away and back), the stamp's digest tells whether the
// content is still the same: for a photo, the digest of ExifTool's answer when the catalog read
// it (already in hand then, while digesting a raw file's bytes would read tens of megabytes per
// photo at every import), or of its bytes after a write of the program's own (the file was just
// written, so reading it back costs less than another ExifTool run); for a sidecar, always of
// its bytes (a small text file).
// PhotoStamps: a photo's stamp and its sidecar's, taken when the catalog reads them and kept in
// the photo's row. Every road that reads a photo into the catalog stores them, and every write of
// the program's own stores the new ones, so that a save can tell another program's change apart
// from its own.
// Thread-safety: the catalog functions use the caller's connection under its lock; reading a
// stamp on disk is safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/src/core/sqlite_db.h"

namespace phorvex {

struct FileStamp {
  std::optional<int64_t> size;
  std::optional<int64_t> mtime;     // whole seconds since 1970; none before 1970
  std::optional<int64_t> mtime_ns;  // nanoseconds since 1970
  std::optional<int64_t> ctime_ns;  // the change time, nanoseconds since 1970
  std::optional<int64_t> inode;     // the inode number's bits
  // The content's digest: kAnswerDigest or kBytesDigest followed by content_digest.h's text;
  // none when not known (rows stored before digests were kept).
  std::optional<std::string> digest;

  bool operator==(const FileStamp&) const = default;
};

inline constexpr char kAnswerDigest = 'x';  // of ExifTool's answer (ExifData::content_digest)
inline constexpr char kBytesDigest = 'b';   // of the file's bytes

// Whether the file stamped `now` is still the one stamped `stored`: every part that both stamps
// know agrees. A row stored before the finer parts were kept is compared on its size and second.
// The digests are not compared.
bool same_file_stamp(const FileStamp& stored, const FileStamp& now);

// Whether the two stamps differ in their change time only (all else that both know agrees).
bool only_change_time_differs(const FileStamp& stored, const FileStamp& now);

// The stamp of the file at `path` (links followed); none when it can't be read.
std::optional<FileStamp> file_stamp_on_disk(const std::string& path);

struct PhotoStamps {
  std::optional<FileStamp> photo;   // none: nothing at the photo's path
  bool sidecar_known = true;        // false in rows stored before sidecars were stamped
  std::optional<FileStamp> sidecar; // none: the photo had no sidecar

  bool operator==(const PhotoStamps&) const = default;
};

// The stamps the catalog keeps for a photo (no photo stamp, sidecar unknown, for an id without a
// row).
PhotoStamps photo_stamps_in_catalog(Db& db, int64_t photo_id);

// Keeps `stamps` as the photo's.
void write_photo_stamps(Db& db, int64_t photo_id, const PhotoStamps& stamps);

}  // namespace phorvex
