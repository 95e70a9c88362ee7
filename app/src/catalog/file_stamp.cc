#include "app/src/catalog/file_stamp.h"

#include <sys/stat.h>

namespace phorvex {

std::optional<FileStamp> file_stamp_on_disk(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  FileStamp stamp;
  stamp.size = static_cast<int64_t>(st.st_size);
  if (st.st_mtime >= 0) stamp.mtime = static_cast<int64_t>(st.st_mtime);
  return stamp;
}

FileStamp file_stamp_in_catalog(Db& db, int64_t photo_id) {
  auto stmt = db.prepare("SELECT file_size, file_mtime FROM photos WHERE id = ?1");
  stmt.bind(1, photo_id);
  FileStamp stamp;
  if (stmt.step()) {
    stamp.size = stmt.get_optional_int64(0);
    stamp.mtime = stmt.get_optional_int64(1);
  }
  return stamp;
}

void write_file_stamp(Db& db, int64_t photo_id, const FileStamp& stamp) {
  db.prepare("UPDATE photos SET file_size = ?1, file_mtime = ?2 WHERE id = ?3")
      .bind(1, stamp.size)
      .bind(2, stamp.mtime)
      .bind(3, photo_id)
      .run();
}

}  // namespace phorvex
