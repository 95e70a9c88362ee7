#include "app/src/import/photo_upsert.h"

#include <sys/stat.h>

#include <optional>

#include "app/src/catalog/photo_keyword_links.h"
#include "app/src/core/savepoint.h"
#include "app/src/core/utf8.h"
#include "app/src/images/file_extension.h"

namespace phorvex {

const char* const kPhotoUpsertSql =
    "INSERT INTO photos (\n"
    "folder_id, path, filename, extension, file_size, file_mtime, imported_at,\n"
    "make, model, lens, date_taken, gps_lat, gps_lon,\n"
    "aperture, shutter_speed, iso, focal_length, width, height, orientation,\n"
    "has_serial_numbers, title, caption, rating, color_label,\n"
    "shutter_count, look_name, raw_exif_json, copyright, artist\n"
    ") VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18,?19,?20,?21,?22,?23,?24,?25,?26,?27,?28,?29,?30)\n"
    "ON CONFLICT(path) DO UPDATE SET\n"
    "folder_id=excluded.folder_id, filename=excluded.filename, extension=excluded.extension, "
    "file_size=excluded.file_size, file_mtime=excluded.file_mtime,\n"
    "make=excluded.make, model=excluded.model, lens=excluded.lens, date_taken=excluded.date_taken, "
    "gps_lat=excluded.gps_lat, gps_lon=excluded.gps_lon,\n"
    "aperture=excluded.aperture, shutter_speed=excluded.shutter_speed, iso=excluded.iso, "
    "focal_length=excluded.focal_length, width=excluded.width, height=excluded.height, "
    "orientation=excluded.orientation,\n"
    "has_serial_numbers=excluded.has_serial_numbers, title=excluded.title, caption=excluded.caption, "
    "rating=excluded.rating, color_label=excluded.color_label,\n"
    "shutter_count=excluded.shutter_count, look_name=excluded.look_name, "
    "raw_exif_json=excluded.raw_exif_json, copyright=excluded.copyright, artist=excluded.artist\n"
    "WHERE dirty = 0\n"
    "RETURNING id";

void upsert_photo(Db& db, int64_t folder_id, const std::string& path, int64_t imported_at,
                  const MetadataRead& read) {
  const ExifData& exif = read.data;
  std::optional<std::string_view> name = last_path_component(path);
  std::optional<int64_t> file_size, file_mtime;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    file_size = static_cast<int64_t>(st.st_size);
    if (st.st_mtime >= 0) file_mtime = static_cast<int64_t>(st.st_mtime);
  }

  Statement stmt = db.prepare(kPhotoUpsertSql);
  stmt.bind(1, folder_id)
      .bind(2, lossy_utf8(path))
      .bind(3, name ? lossy_utf8(*name) : std::string())
      .bind(4, lowercase_extension(path).value_or(""))
      .bind(5, file_size)
      .bind(6, file_mtime)
      .bind(7, imported_at)
      .bind(8, exif.make)
      .bind(9, exif.model)
      .bind(10, exif.lens)
      .bind(11, exif.date_taken)
      .bind(12, exif.gps_lat)
      .bind(13, exif.gps_lon)
      .bind(14, exif.aperture)
      .bind(15, exif.shutter_speed)
      .bind(16, exif.iso)
      .bind(17, exif.focal_length)
      .bind(18, exif.width)
      .bind(19, exif.height)
      .bind(20, exif.orientation.value_or(1))
      .bind(21, int64_t{exif.has_serial_numbers ? 1 : 0})
      .bind(22, exif.title)
      .bind(23, exif.caption)
      .bind(24, exif.rating)
      .bind(25, exif.color_label)
      .bind(26, exif.shutter_count)
      .bind(27, exif.look_name)
      .bind(28, exif.raw_exif_json)
      .bind(29, exif.copyright)
      .bind(30, exif.artist);
  with_savepoint(db, [&] {
    // A row left alone for its pending edits answers no id and keeps its keywords too.
    if (!stmt.step()) return;
    const int64_t photo_id = stmt.get_int64(0);
    stmt.reset();
    write_photo_keywords(db, photo_id, read.keywords);
  });
}

}  // namespace phorvex
