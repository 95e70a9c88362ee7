/*
 * Takes file stamps from disk, compares them, and carries them to and from a photo's row.
 * Comparison skips a part that either side lacks, so a sparsely filled row can still be matched
 * against a full stamp from disk. Reading and writing the row mirror each other: an absent stamp
 * is written as nulls, and columns that are all null read back as absent.
 */
#include "app/src/catalog/file_stamp.h"

#include <sys/stat.h>

namespace phorvex {

namespace {

// Seconds are widened before the multiplication: 1700000000 s and 123456789 ns give
// 1700000000123456789. Times before 1970 come out negative.
int64_t nanoseconds(const struct timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + static_cast<int64_t>(t.tv_nsec);
}

// This is not transitive: 5 agrees with none and none agrees with 7, yet 5 and 7 differ.
template <typename T>
bool agree(const std::optional<T>& a, const std::optional<T>& b) {
  return !a || !b || *a == *b;
}

}  // namespace

bool same_file_stamp(const FileStamp& stored, const FileStamp& now) {
  return agree(stored.size, now.size) && agree(stored.mtime, now.mtime) &&
         agree(stored.mtime_ns, now.mtime_ns) && agree(stored.ctime_ns, now.ctime_ns) &&
         agree(stored.inode, now.inode);
}

bool only_change_time_differs(const FileStamp& stored, const FileStamp& now) {
  // A change time missing on either side is no evidence that it moved, so the answer is false.
  if (!stored.ctime_ns || !now.ctime_ns || *stored.ctime_ns == *now.ctime_ns) return false;
  FileStamp same_change = stored;
  // With the change times made equal, a remaining difference must lie in another part; a new
  // inode, for example, gives false.
  same_change.ctime_ns = now.ctime_ns;
  return same_file_stamp(same_change, now);
}

std::optional<FileStamp> file_stamp_on_disk(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  FileStamp stamp;
  stamp.size = static_cast<int64_t>(st.st_size);
  // For a time before 1970 the seconds stay empty, and the nanoseconds below still carry it.
  if (st.st_mtime >= 0) stamp.mtime = static_cast<int64_t>(st.st_mtime);
  stamp.mtime_ns = nanoseconds(st.st_mtim);
  stamp.ctime_ns = nanoseconds(st.st_ctim);
  stamp.inode = static_cast<int64_t>(st.st_ino);
  return stamp;
}

PhotoStamps photo_stamps_in_catalog(Db& db, int64_t photo_id) {
  auto stmt = db.prepare(
      "SELECT file_size, file_mtime, file_mtime_ns, file_ctime_ns, file_inode, sidecar_stamped,\n"
      "       sidecar_size, sidecar_mtime_ns, sidecar_ctime_ns, sidecar_inode, file_digest, sidecar_digest\n"
      "    FROM photos WHERE id = ?1");
  stmt.bind(1, photo_id);
  PhotoStamps stamps;
  // The struct starts with true, which would claim knowledge about an id that has no row.
  stamps.sidecar_known = false;
  if (!stmt.step()) return stamps;
  FileStamp photo{stmt.get_optional_int64(0), stmt.get_optional_int64(1), stmt.get_optional_int64(2),
                  stmt.get_optional_int64(3), stmt.get_optional_int64(4)};
  // The digest is added after this test, so a digest alone does not make a stamp.
  if (photo != FileStamp{}) {
    stamps.photo = photo;
    stamps.photo->digest = stmt.get_optional_text(10);
  }
  stamps.sidecar_known = stmt.get_optional_int64(5).value_or(0) == 1;
  // The row has no whole-second column for a sidecar; its modification time is compared by
  // nanoseconds alone.
  FileStamp sidecar{stmt.get_optional_int64(6), std::nullopt, stmt.get_optional_int64(7),
                    stmt.get_optional_int64(8), stmt.get_optional_int64(9)};
  if (stamps.sidecar_known && sidecar != FileStamp{}) {
    stamps.sidecar = sidecar;
    stamps.sidecar->digest = stmt.get_optional_text(11);
  }
  return stamps;
}

void write_photo_stamps(Db& db, int64_t photo_id, const PhotoStamps& stamps) {
  // An absent stamp becomes an empty one, so the update clears the old columns instead of leaving
  // stale values.
  const FileStamp photo = stamps.photo.value_or(FileStamp{});
  const FileStamp sidecar = stamps.sidecar.value_or(FileStamp{});
  Statement stmt = db.prepare(
      "UPDATE photos SET file_size = ?1, file_mtime = ?2, file_mtime_ns = ?3, file_ctime_ns = ?4,\n"
      "    file_inode = ?5, sidecar_stamped = ?6, sidecar_size = ?7, sidecar_mtime_ns = ?8,\n"
      "    sidecar_ctime_ns = ?9, sidecar_inode = ?10, file_digest = ?12, sidecar_digest = ?13\n"
      "    WHERE id = ?11");
  stmt.bind(1, photo.size).bind(2, photo.mtime).bind(3, photo.mtime_ns).bind(4, photo.ctime_ns).bind(5, photo.inode);
  // Unknown is stored as null, which the reader treats like any value other than 1.
  stmt.bind(6, stamps.sidecar_known ? std::optional<int64_t>(1) : std::nullopt);
  stmt.bind(7, sidecar.size).bind(8, sidecar.mtime_ns).bind(9, sidecar.ctime_ns).bind(10, sidecar.inode);
  stmt.bind(12, photo.digest).bind(13, sidecar.digest);
  stmt.bind(11, photo_id).run();
}

}  // namespace phorvex
