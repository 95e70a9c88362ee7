/*
 * Writes what was read from one photo file into its catalog row and keyword links, inside a
 * savepoint. upsert_photo first runs a single insert-or-update statement, which returns the row's
 * id unless an existing row is marked dirty. With an id, the file's keywords simply replace the
 * photo's. Without one, refresh_pending_row takes over and updates the row column by column,
 * leaving out the fields with pending edits and merging the keywords if those are pending. Both
 * routes must give a column the same value, so a new column belongs in the SQL, in the bindings of
 * upsert_photo and in file_columns.
 */
#include "app/src/import/photo_upsert.h"

#include <algorithm>
#include <optional>
#include <set>

#include "app/src/catalog/file_stamp.h"
#include "app/src/catalog/pending_edits.h"
#include "app/src/catalog/photo_keyword_links.h"
#include "app/src/catalog/photo_keyword_map.h"
#include "app/src/core/savepoint.h"
#include "app/src/core/utf8.h"
#include "app/src/editing/disk_stamps.h"
#include "app/src/images/file_extension.h"
#include "app/src/keywords/keyword_changes.h"

namespace phorvex {

// The WHERE tests the row already stored, so a conflict with a dirty row changes nothing and
// RETURNING yields no row; upsert_photo takes that missing row as its signal. path and imported_at
// are absent from the SET list, which lets a rescan keep the time of the first import. The
// parameter numbers follow the column list, and the bindings in upsert_photo rely on that order.
const char* const kPhotoUpsertSql =
    "INSERT INTO photos (\n"
    "folder_id, path, filename, extension, file_size, file_mtime, imported_at,\n"
    "make, model, lens, date_taken, gps_lat, gps_lon,\n"
    "aperture, shutter_speed, iso, focal_length, width, height, orientation,\n"
    "has_serial_numbers, title, caption, rating, color_label,\n"
    "shutter_count, look_name, raw_exif_json, copyright, artist,\n"
    "file_mtime_ns, file_ctime_ns, file_inode, sidecar_stamped,\n"
    "sidecar_size, sidecar_mtime_ns, sidecar_ctime_ns, sidecar_inode, file_digest, sidecar_digest\n"
    ") VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18,?19,?20,?21,?22,?23,?24,"
    "?25,?26,?27,?28,?29,?30,?31,?32,?33,?34,?35,?36,?37,?38,?39,?40)\n"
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
    "raw_exif_json=excluded.raw_exif_json, copyright=excluded.copyright, artist=excluded.artist,\n"
    "file_mtime_ns=excluded.file_mtime_ns, file_ctime_ns=excluded.file_ctime_ns, "
    "file_inode=excluded.file_inode, sidecar_stamped=excluded.sidecar_stamped,\n"
    "sidecar_size=excluded.sidecar_size, sidecar_mtime_ns=excluded.sidecar_mtime_ns, "
    "sidecar_ctime_ns=excluded.sidecar_ctime_ns, sidecar_inode=excluded.sidecar_inode,\n"
    "file_digest=excluded.file_digest, sidecar_digest=excluded.sidecar_digest\n"
    "WHERE dirty = 0\n"
    "RETURNING id";

namespace {

// An absent value becomes a default CellValue, which keeps it distinct from a real 0 or an empty
// string.
CellValue cell(const std::optional<std::string>& v) { return v ? CellValue(*v) : CellValue(); }
CellValue cell(const std::optional<double>& v) { return v ? CellValue(*v) : CellValue(); }
CellValue cell(const std::optional<int64_t>& v) { return v ? CellValue(*v) : CellValue(); }

// One catalog column of a photo row and the file's value for it.
struct Column {
  const char* name;
  CellValue value;
  const char* field = nullptr;  // the editable field's key, for the fourteen editable columns
};

// The stamp columns' values, in the upsert's order from file_size on (file_size, file_mtime,
// file_mtime_ns, file_ctime_ns, file_inode, sidecar_stamped, sidecar_size, sidecar_mtime_ns,
// sidecar_ctime_ns, sidecar_inode).
std::vector<std::optional<int64_t>> stamp_values(const PhotoStamps& stamps) {
  const FileStamp photo = stamps.photo.value_or(FileStamp{});
  const FileStamp side = stamps.sidecar.value_or(FileStamp{});
  // sidecar_stamped is 1 or absent, never 0. It is set from sidecar_known alone, so a sidecar
  // known not to exist still differs from one whose state is unknown, although both leave the
  // other sidecar values at their defaults.
  return {photo.size, photo.mtime, photo.mtime_ns, photo.ctime_ns, photo.inode,
          stamps.sidecar_known ? std::optional<int64_t>(1) : std::nullopt,
          side.size, side.mtime_ns, side.ctime_ns, side.inode};
}

// Paired by index with stamp_values, so both need the same ten entries in the same order; an extra
// value there would read past the end of this array.
const char* const kStampColumns[] = {"file_size", "file_mtime", "file_mtime_ns", "file_ctime_ns",
                                     "file_inode", "sidecar_stamped", "sidecar_size",
                                     "sidecar_mtime_ns", "sidecar_ctime_ns", "sidecar_inode"};

// The 38 columns a rescan may change: the upsert's 40 without path and imported_at. The fallbacks,
// such as orientation 1 and an empty extension, match those bound in upsert_photo.
std::vector<Column> file_columns(int64_t folder_id, const std::string& path, const PhotoStamps& stamps,
                                 const ExifData& exif) {
  std::optional<std::string_view> name = last_path_component(path);
  std::vector<Column> columns = {
      {"folder_id", folder_id},
      {"filename", name ? lossy_utf8(*name) : std::string()},
      {"extension", lowercase_extension(path).value_or("")},
      {"make", cell(exif.make)},
      {"model", cell(exif.model)},
      {"width", cell(exif.width)},
      {"height", cell(exif.height)},
      {"orientation", exif.orientation.value_or(1)},
      {"has_serial_numbers", int64_t{exif.has_serial_numbers ? 1 : 0}},
      {"shutter_count", cell(exif.shutter_count)},
      {"look_name", cell(exif.look_name)},
      {"raw_exif_json", exif.raw_exif_json},
      {"lens", cell(exif.lens), "lens"},
      {"focal_length", cell(exif.focal_length), "focalLength"},
      {"aperture", cell(exif.aperture), "aperture"},
      {"shutter_speed", cell(exif.shutter_speed), "shutterSpeed"},
      {"iso", cell(exif.iso), "iso"},
      {"copyright", cell(exif.copyright), "copyright"},
      {"artist", cell(exif.artist), "artist"},
      {"gps_lat", cell(exif.gps_lat), "gpsLat"},
      {"gps_lon", cell(exif.gps_lon), "gpsLon"},
      {"date_taken", cell(exif.date_taken), "dateTaken"},
      {"title", cell(exif.title), "title"},
      {"caption", cell(exif.caption), "caption"},
      {"rating", cell(exif.rating), "rating"},
      {"color_label", cell(exif.color_label), "colorLabel"},
  };
  const std::vector<std::optional<int64_t>> values = stamp_values(stamps);
  for (size_t i = 0; i < values.size(); ++i) columns.push_back({kStampColumns[i], cell(values[i])});
  columns.push_back({"file_digest", cell(stamps.photo ? stamps.photo->digest : std::nullopt)});
  columns.push_back({"sidecar_digest", cell(stamps.sidecar ? stamps.sidecar->digest : std::nullopt)});
  return columns;
}

// SQLite's NOCASE order: ASCII letters folded, then bytes.
bool nocase_less(const std::string& a, const std::string& b) {
  // Taking the bytes as unsigned sorts those of non-ASCII letters after ASCII instead of before
  // it. "Tree" and "tree" come out equal, which makes them one entry in a set ordered by this
  // function, while accented letters of different case stay apart.
  auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [&](unsigned char x, unsigned char y) { return fold(x) < fold(y); });
}

// A keyword list as the catalog would read it back once linked: each name as the vocabulary
// spells it, one per vocabulary entry, in NOCASE order.
std::vector<std::string> as_catalog_reads_it(Db& db, const std::vector<std::string>& names) {
  std::set<std::string, decltype(&nocase_less)> linked(&nocase_less);
  Statement find = db.prepare("SELECT name FROM keywords WHERE name = ?1 COLLATE NOCASE");
  for (const std::string& name : names) {
    // SQLite refuses new bindings on a statement that has been stepped and not reset.
    find.reset();
    find.bind(1, name);
    linked.insert(find.step() ? find.get_text(0) : name);
  }
  return {linked.begin(), linked.end()};
}

// A row with pending edits: the pending fields and keywords keep the user's values and learn what
// the file holds now; everything else follows the file.
void refresh_pending_row(Db& db, const std::string& path_text, const std::vector<Column>& columns,
                         const std::vector<std::string>& keywords) {
  Statement find = db.prepare("SELECT id FROM photos WHERE path = ?1");
  find.bind(1, path_text);
  const int64_t photo_id = query_row(find, [](const Statement& row) { return row.get_int64(0); });
  // Loaded once, before anything is written, so that the two loops below split the columns the
  // same way: each column is either overwritten or noted, not both.
  const PendingEdits pending = pending_edits(db, photo_id);

  std::string sql = "UPDATE photos SET ";
  std::vector<const Column*> written;
  for (const Column& c : columns) {
    // Columns without a field key are written whatever is pending, so the SET list cannot end up
    // empty.
    if (c.field && pending.has_field(c.field)) continue;
    // Numbers are handed out as columns are accepted. With only the title pending, 37 columns take
    // ?1 to ?37 and the id becomes ?38. The names come from the literals in file_columns; values
    // go in through bindings alone.
    sql += std::string(written.empty() ? "" : ", ") + c.name + " = ?" + std::to_string(written.size() + 1);
    written.push_back(&c);
  }
  sql += " WHERE id = ?" + std::to_string(written.size() + 1);
  Statement update = db.prepare(sql);
  for (size_t i = 0; i < written.size(); ++i) bind_cell(update, static_cast<int>(i + 1), written[i]->value);
  update.bind(static_cast<int>(written.size() + 1), photo_id);
  update.run();

  // The update left these columns out, so reading them back gives the user's value, which is noted
  // together with the file's.
  for (const Column& c : columns) {
    if (!c.field || !pending.has_field(c.field)) continue;
    Statement current = db.prepare(std::string("SELECT ") + c.name + " FROM photos WHERE id = ?1");
    current.bind(1, photo_id);
    const CellValue catalog_value =
        query_row(current, [](const Statement& row) { return read_cell(row, 0); });
    note_file_value(db, photo_id, c.field, c.value, catalog_value);
  }
  if (pending.keywords) {
    const std::vector<std::string> file_now = as_catalog_reads_it(db, keywords);
    std::vector<std::string> catalog = photo_keyword_names(db, photo_id);
    // The user's additions and removals still apply; keywords another program gave the file since
    // join them, so that the save doesn't take them out again.
    const KeywordEdit edit{pending_file_keywords(db, photo_id), catalog};
    // Brought into the catalog's spelling and order first, because the comparison below is exact
    // and would otherwise take a difference in case or order for a change.
    const std::vector<std::string> rebased = as_catalog_reads_it(db, rebase_keyword_edit(edit, file_now));
    if (rebased != catalog) {
      write_photo_keywords(db, photo_id, rebased);
      // Read again so that the note records the list as stored, not as requested.
      catalog = photo_keyword_names(db, photo_id);
    }
    note_file_keywords(db, photo_id, file_now, catalog);
  } else {
    write_photo_keywords(db, photo_id, keywords);
  }
  // Comes last, so that the flag is derived from the pending record as the notes above left it.
  sync_dirty_flag(db, photo_id);
}

}  // namespace

// The stamps have to be older than the read. If the file changes in between, the row then holds
// new metadata under an old stamp, and a later comparison still notices the change; stamps taken
// afterwards would hide it.
void upsert_photo(Db& db, int64_t folder_id, const std::string& path, int64_t imported_at,
                  const MetadataRead& read, const PhotoStamps& stamps_before_read) {
  const ExifData& exif = read.data;
  // Both routes store this copy, so the caller's stamps are not written as they came.
  const PhotoStamps stamps = with_answer_digest(stamps_before_read, exif);
  std::optional<std::string_view> name = last_path_component(path);
  const std::vector<std::optional<int64_t>> stamp = stamp_values(stamps);

  Statement stmt = db.prepare(kPhotoUpsertSql);
  stmt.bind(1, folder_id)
      .bind(2, lossy_utf8(path))
      .bind(3, name ? lossy_utf8(*name) : std::string())
      .bind(4, lowercase_extension(path).value_or(""))
      .bind(5, stamp[0])
      .bind(6, stamp[1])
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
  // The first two stamp values are already bound as ?5 and ?6. The rest follow artist at ?30:
  // index 2, file_mtime_ns, goes to ?31 and index 9, sidecar_inode, to ?38.
  for (size_t i = 2; i < stamp.size(); ++i) stmt.bind(static_cast<int>(29 + i), stamp[i]);
  stmt.bind(39, stamps.photo ? stamps.photo->digest : std::nullopt);
  stmt.bind(40, stamps.sidecar ? stamps.sidecar->digest : std::nullopt);
  // The row and its keywords stand or fall together: an exception while linking keywords also
  // undoes the row.
  with_savepoint(db, [&] {
    if (stmt.step()) {
      const int64_t photo_id = stmt.get_int64(0);
      // The id is fetched first, since a reset discards the row. The reset itself ends the writing
      // statement, which would otherwise still be in progress when the savepoint is released, and
      // SQLite can refuse the release for that.
      stmt.reset();
      write_photo_keywords(db, photo_id, read.keywords);
      return;
    }
    // The row has pending edits: the upsert left it alone.
    refresh_pending_row(db, lossy_utf8(path), file_columns(folder_id, path, stamps, exif),
                        read.keywords);
  });
}

}  // namespace phorvex
