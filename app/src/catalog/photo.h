// Photo: one catalog photo as the rest of the program and the page see it (one `photos` row plus
// the photo's keyword names), the fixed select list every photo query uses, the strict row
// conversion, loading one photo by id and the record's JSON form.
// Thread-safety: plain values and functions; the Db-taking functions run with the caller holding
// the catalog's `db` lock and take no lock themselves.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/src/core/json_writer.h"
#include "app/src/core/sqlite_db.h"

namespace phorvex {

// Fields in the order of the record's JSON keys.
struct Photo {
  int64_t id = 0;
  int64_t folder_id = 0;
  std::string path;
  std::string filename;
  std::string extension;
  std::optional<std::string> make;
  std::optional<std::string> model;
  std::optional<std::string> lens;
  std::optional<std::string> date_taken;
  std::optional<double> gps_lat;
  std::optional<double> gps_lon;
  std::optional<double> aperture;
  std::optional<double> shutter_speed;
  std::optional<int64_t> iso;
  std::optional<double> focal_length;
  std::optional<int64_t> width;
  std::optional<int64_t> height;
  int64_t orientation = 1;
  std::optional<std::string> copyright;
  std::optional<std::string> artist;
  std::vector<std::string> keywords;
  bool dirty = false;
  std::optional<int64_t> file_size;
  std::optional<std::string> place;
  bool has_serial_numbers = false;
  std::optional<std::string> title;
  std::optional<std::string> caption;
  std::optional<int64_t> rating;
  std::optional<std::string> color_label;
  std::optional<int64_t> shutter_count;
  std::optional<std::string> look_name;
};

// The select list of every query that builds Photo records; photo_from_row reads it by index.
extern const char* const PHOTO_COLUMNS;

// Converts the current row of a query selecting PHOTO_COLUMNS (keywords left empty). A stored
// value of another kind throws the column-type SqliteError naming the index and column.
Photo photo_from_row(const Statement& row);

// Every remaining row of a prepared PHOTO_COLUMNS query, in row order; the first error throws.
std::vector<Photo> read_photo_rows(Statement& query);

// What the user reads about a photo that is no longer in the catalog (trashed, its folder
// removed, pruned by a rescan) while a list still names it.
inline constexpr const char* kPhotoNotFoundMessage = "Photo not found";

// A photo id without a catalog row. It is the database's missing-row failure (code SQLITE_DONE),
// worded for the user.
class PhotoNotFound : public SqliteError {
 public:
  PhotoNotFound() : SqliteError(kPhotoNotFoundMessage, SQLITE_DONE) {}
};

// True when the catalog has a row for `id`.
bool photo_exists(Db& db, int64_t id);

// The photo with `id`, keywords included (NOCASE name order); throws PhotoNotFound when there is
// none.
Photo load_photo(Db& db, int64_t id);

// The record as a JSON object with its 31 keys in order, as the next value of `w`.
void write_photo_json(JsonWriter& w, const Photo& photo);
std::string photo_json_text(const Photo& photo);
// Appends the record's JSON object to `out`.
void append_photo_json(std::string& out, const Photo& photo);

// Appends the current row of a PHOTO_COLUMNS query as the same JSON object without building a
// Photo, with `keywords_json` (an already written JSON array of strings) as its keywords. Checks
// the stored kinds exactly as photo_from_row does.
void append_photo_row_json(std::string& out, const Statement& row, std::string_view keywords_json);

}  // namespace phorvex
