/*
 * Reads rows of the photos table into Photo records and writes photos as JSON. Both sources go
 * through one fixed array of cells: read_cells fills it from the current row after checking the
 * stored kinds, and cells_from_photo fills it from a record, so a single writer serves both. The
 * column position ties the select list, the kind table and the functions that index the array
 * together, so adding or moving a column means changing all of them at once. Texts in the cells
 * are borrowed and must be used before the statement moves on or the record goes away.
 */
#include "app/src/catalog/photo.h"

#include <array>
#include <charconv>

#include "app/src/catalog/photo_keyword_map.h"
#include "app/src/core/number_text.h"
#include "app/src/core/utf8.h"

namespace phorvex {

const char* const PHOTO_COLUMNS =
    "id, folder_id, path, filename, extension, make, model, lens,\n"
    "    date_taken, gps_lat, gps_lon, aperture, shutter_speed, iso,\n"
    "    focal_length, width, height, copyright, artist, dirty, file_size, place, orientation,\n"
    "    has_serial_numbers, title, caption, rating, color_label, shutter_count, look_name";

namespace {

// What each column of PHOTO_COLUMNS accepts, by index.
enum class Kind { kInt, kBool, kText, kOptText, kOptDouble, kOptInt };
constexpr int kColumns = 30;
// Read in rows of five: date_taken is entry 8 (optional text) and iso entry 13 (optional integer).
// A list that is too short still compiles, and the entries left out become kInt.
constexpr Kind kKinds[kColumns] = {
    Kind::kInt,       Kind::kInt,       Kind::kText,      Kind::kText,      Kind::kText,
    Kind::kOptText,   Kind::kOptText,   Kind::kOptText,   Kind::kOptText,   Kind::kOptDouble,
    Kind::kOptDouble, Kind::kOptDouble, Kind::kOptDouble, Kind::kOptInt,    Kind::kOptDouble,
    Kind::kOptInt,    Kind::kOptInt,    Kind::kOptText,   Kind::kOptText,   Kind::kBool,
    Kind::kOptInt,    Kind::kOptText,   Kind::kInt,       Kind::kBool,      Kind::kOptText,
    Kind::kOptText,   Kind::kOptInt,    Kind::kOptText,   Kind::kOptInt,    Kind::kOptText};

// One column's value as read from the current row; texts point into SQLite's row buffer and are
// valid until the statement moves on.
struct Cell {
  // When set, the other fields mean nothing: an array reused for several rows keeps the previous
  // row's value there. Readers of optional columns therefore test this first.
  bool null = false;
  int64_t integer = 0;
  double real = 0;
  std::string_view text;
};
using Cells = std::array<Cell, kColumns>;

// The bytes are taken as unsigned because, where char is signed, those from 0x80 up would be
// negative and pass the comparison.
bool is_ascii(std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

// Reads the row in index order with the strict kinds; the first mismatch throws the Statement
// reader's own error for that column.
void read_cells(const Statement& row, Cells& cells) {
  sqlite3_stmt* stmt = row.handle();
  for (int i = 0; i < kColumns; ++i) {
    Kind kind = kKinds[i];
    // The stored type is asked for before any value is fetched, since SQLite leaves it undefined
    // once a fetch has converted the value.
    int type = sqlite3_column_type(stmt, i);
    Cell& cell = cells[i];
    cell.null = type == SQLITE_NULL;
    bool optional = kind == Kind::kOptText || kind == Kind::kOptDouble || kind == Kind::kOptInt;
    // Only optional columns may skip on NULL. In a required one, such as orientation at 22, the
    // NULL goes on to the type check below and is refused there.
    if (cell.null && optional) continue;
    switch (kind) {
      case Kind::kInt:
      case Kind::kBool:
      case Kind::kOptInt:
        // Without this check SQLite would convert silently, and an iso of 200.5 would be read as
        // 200.
        if (type != SQLITE_INTEGER) row.get_int64(i);  // throws the column-type error
        cell.integer = sqlite3_column_int64(stmt, i);
        break;
      case Kind::kOptDouble:
        if (type == SQLITE_FLOAT) {
          cell.real = sqlite3_column_double(stmt, i);
        } else if (type == SQLITE_INTEGER) {
          // Whole numbers may be stored as integers in these columns, so an aperture stored as 8
          // is accepted and read as 8.0.
          cell.real = static_cast<double>(sqlite3_column_int64(stmt, i));
        } else {
          row.get_double(i);  // throws
        }
        break;
      case Kind::kText:
      case Kind::kOptText: {
        if (type != SQLITE_TEXT) row.get_text(i);  // throws
        // The text is fetched before its length, so that the length counts the bytes of the UTF-8
        // form. Taking the length from SQLite also keeps texts with a zero byte inside whole.
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        cell.text = std::string_view(bytes ? bytes : "",
                                     static_cast<size_t>(sqlite3_column_bytes(stmt, i)));
        // ASCII is already valid UTF-8, so the full check runs only for texts with other bytes.
        if (!is_ascii(cell.text) && !is_valid_utf8(cell.text)) row.get_text(i);  // throws
        break;
      }
    }
  }
}

// Copies the text, so the record stays valid after the statement moves on.
std::optional<std::string> optional_text(const Cell& c) {
  if (c.null) return std::nullopt;
  return std::string(c.text);
}
std::optional<double> optional_double(const Cell& c) {
  if (c.null) return std::nullopt;
  return c.real;
}
std::optional<int64_t> optional_int(const Cell& c) {
  if (c.null) return std::nullopt;
  return c.integer;
}

Cell text_cell(std::string_view text) { return Cell{false, 0, 0, text}; }
Cell int_cell(int64_t v) { return Cell{false, v, 0, {}}; }
// Taken by reference because the cell points into the string: the optional has to outlive the
// cell.
Cell opt_text_cell(const std::optional<std::string>& v) {
  return v ? text_cell(*v) : Cell{true, 0, 0, {}};
}
Cell opt_double_cell(const std::optional<double>& v) { return Cell{!v, 0, v.value_or(0), {}}; }
Cell opt_int_cell(const std::optional<int64_t>& v) { return Cell{!v, v.value_or(0), 0, {}}; }

// The record as the cells of a row (texts point into `p`).
Cells cells_from_photo(const Photo& p) {
  // The order is that of PHOTO_COLUMNS, not of the struct: orientation goes in at 22, after place,
  // although Photo declares it after height. The compiler can't notice two swapped entries.
  return Cells{int_cell(p.id), int_cell(p.folder_id), text_cell(p.path), text_cell(p.filename),
               text_cell(p.extension), opt_text_cell(p.make), opt_text_cell(p.model),
               opt_text_cell(p.lens), opt_text_cell(p.date_taken), opt_double_cell(p.gps_lat),
               opt_double_cell(p.gps_lon), opt_double_cell(p.aperture),
               opt_double_cell(p.shutter_speed), opt_int_cell(p.iso),
               opt_double_cell(p.focal_length), opt_int_cell(p.width), opt_int_cell(p.height),
               opt_text_cell(p.copyright), opt_text_cell(p.artist), int_cell(p.dirty ? 1 : 0),
               opt_int_cell(p.file_size), opt_text_cell(p.place), int_cell(p.orientation),
               int_cell(p.has_serial_numbers ? 1 : 0), opt_text_cell(p.title),
               opt_text_cell(p.caption), opt_int_cell(p.rating), opt_text_cell(p.color_label),
               opt_int_cell(p.shutter_count), opt_text_cell(p.look_name)};
}

Photo photo_from_cells(const Cells& c) {
  Photo p;
  // Required columns are taken without a null test, because read_cells has already thrown for a
  // NULL in them.
  p.id = c[0].integer;
  p.folder_id = c[1].integer;
  p.path = std::string(c[2].text);
  p.filename = std::string(c[3].text);
  p.extension = std::string(c[4].text);
  p.make = optional_text(c[5]);
  p.model = optional_text(c[6]);
  p.lens = optional_text(c[7]);
  p.date_taken = optional_text(c[8]);
  p.gps_lat = optional_double(c[9]);
  p.gps_lon = optional_double(c[10]);
  p.aperture = optional_double(c[11]);
  p.shutter_speed = optional_double(c[12]);
  p.iso = optional_int(c[13]);
  p.focal_length = optional_double(c[14]);
  p.width = optional_int(c[15]);
  p.height = optional_int(c[16]);
  p.copyright = optional_text(c[17]);
  p.artist = optional_text(c[18]);
  // Any non-zero number counts as true, so a stored 2 becomes 1 when the record is turned back
  // into cells.
  p.dirty = c[19].integer != 0;
  p.file_size = optional_int(c[20]);
  p.place = optional_text(c[21]);
  p.orientation = c[22].integer;
  p.has_serial_numbers = c[23].integer != 0;
  p.title = optional_text(c[24]);
  p.caption = optional_text(c[25]);
  p.rating = optional_int(c[26]);
  p.color_label = optional_text(c[27]);
  p.shutter_count = optional_int(c[28]);
  p.look_name = optional_text(c[29]);
  return p;
}

// The record's JSON is written by hand with fixed key texts: the library snapshot writes
// 100,000 of these, and a general writer's per-key bookkeeping is most of that time.
void append_int(std::string& out, int64_t v) {
  // The longest value, -9223372036854775808, takes 20 characters, so the conversion always fits.
  // to_chars writes no terminating zero, hence the append up to res.ptr.
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, res.ptr);
}
void append_text(std::string& out, std::string_view v) { append_json_string(out, v); }
void append_bool(std::string& out, bool v) { out.append(v ? "true" : "false"); }
// Whole values keep a fraction, 8 being written as 8.0, and a non-finite value comes out as null.
void append_double(std::string& out, double v) { out.append(json_number_text(v)); }

// Only a NULL gives null; an empty text is written as an empty JSON string, so the two stay
// distinct.
void append_opt_text(std::string& out, const Cell& c) {
  if (c.null) out.append("null"); else append_text(out, c.text);
}
void append_opt_int(std::string& out, const Cell& c) {
  if (c.null) out.append("null"); else append_int(out, c.integer);
}
void append_opt_double(std::string& out, const Cell& c) {
  if (c.null) out.append("null"); else append_double(out, c.real);
}

void append_keywords(std::string& out, const std::vector<std::string>& keywords) {
  out.push_back('[');
  for (size_t i = 0; i < keywords.size(); ++i) {
    if (i) out.push_back(',');
    append_text(out, keywords[i]);
  }
  out.push_back(']');
}

// The 31 entries in key order; `c` holds the row's values by PHOTO_COLUMNS index.
void append_cells_json(std::string& out, const Cells& c, std::string_view keywords_json) {
  // Each key text after this one brings its own leading comma, so no separator state is needed,
  // but a new entry must follow the same form.
  out.append("{\"id\":"); append_int(out, c[0].integer);
  out.append(",\"folderId\":"); append_int(out, c[1].integer);
  out.append(",\"path\":"); append_text(out, c[2].text);
  out.append(",\"filename\":"); append_text(out, c[3].text);
  out.append(",\"extension\":"); append_text(out, c[4].text);
  out.append(",\"make\":"); append_opt_text(out, c[5]);
  out.append(",\"model\":"); append_opt_text(out, c[6]);
  out.append(",\"lens\":"); append_opt_text(out, c[7]);
  out.append(",\"dateTaken\":"); append_opt_text(out, c[8]);
  out.append(",\"gpsLat\":"); append_opt_double(out, c[9]);
  out.append(",\"gpsLon\":"); append_opt_double(out, c[10]);
  out.append(",\"aperture\":"); append_opt_double(out, c[11]);
  out.append(",\"shutterSpeed\":"); append_opt_double(out, c[12]);
  out.append(",\"iso\":"); append_opt_int(out, c[13]);
  out.append(",\"focalLength\":"); append_opt_double(out, c[14]);
  out.append(",\"width\":"); append_opt_int(out, c[15]);
  out.append(",\"height\":"); append_opt_int(out, c[16]);
  // Taken out of column order, because the keys follow the order of the Photo fields.
  out.append(",\"orientation\":"); append_int(out, c[22].integer);
  out.append(",\"copyright\":"); append_opt_text(out, c[17]);
  out.append(",\"artist\":"); append_opt_text(out, c[18]);
  // Goes in unchanged, so it must already be a complete array: an empty view would leave the key
  // without a value and break the object.
  out.append(",\"keywords\":"); out.append(keywords_json);
  out.append(",\"dirty\":"); append_bool(out, c[19].integer != 0);
  out.append(",\"fileSize\":"); append_opt_int(out, c[20]);
  out.append(",\"place\":"); append_opt_text(out, c[21]);
  out.append(",\"hasSerialNumbers\":"); append_bool(out, c[23].integer != 0);
  out.append(",\"title\":"); append_opt_text(out, c[24]);
  out.append(",\"caption\":"); append_opt_text(out, c[25]);
  out.append(",\"rating\":"); append_opt_int(out, c[26]);
  out.append(",\"colorLabel\":"); append_opt_text(out, c[27]);
  out.append(",\"shutterCount\":"); append_opt_int(out, c[28]);
  out.append(",\"lookName\":"); append_opt_text(out, c[29]);
  out.push_back('}');
}

}  // namespace

Photo photo_from_row(const Statement& row) {
  Cells cells;
  read_cells(row, cells);
  return photo_from_cells(cells);
}

// Does the stepping itself, so the query is passed bound but not yet stepped; a row the caller had
// already stepped to would be left out.
std::vector<Photo> read_photo_rows(Statement& query) {
  std::vector<Photo> photos;
  // One array serves all rows, which works because photo_from_cells copies the texts before the
  // next step.
  Cells cells;
  while (query.step()) {
    read_cells(query, cells);
    photos.push_back(photo_from_cells(cells));
  }
  return photos;
}

bool photo_exists(Db& db, int64_t id) {
  auto query = db.prepare("SELECT 1 FROM photos WHERE id = ?1");
  query.bind(1, id);
  return query.step();
}

Photo load_photo(Db& db, int64_t id) {
  auto query = db.prepare(std::string("SELECT ") + PHOTO_COLUMNS + " FROM photos WHERE id = ?1");
  query.bind(1, id);
  // The step has to come first in any case: it puts the statement on the row that photo_from_row
  // reads.
  if (!query.step()) throw PhotoNotFound();
  Photo photo = photo_from_row(query);
  photo.keywords = photo_keyword_names(db, id);
  return photo;
}

// The whole row is checked before the first append, so a refused value throws with `out`
// unchanged.
void append_photo_row_json(std::string& out, const Statement& row, std::string_view keywords_json) {
  Cells cells;
  read_cells(row, cells);
  append_cells_json(out, cells, keywords_json);
}

void append_photo_json(std::string& out, const Photo& photo) {
  std::string keywords;
  append_keywords(keywords, photo.keywords);
  // The cells point into `photo` and are used up within this call, so nothing borrowed outlives
  // it.
  append_cells_json(out, cells_from_photo(photo), keywords);
}

void write_photo_json(JsonWriter& w, const Photo& photo) { w.raw(photo_json_text(photo)); }

std::string photo_json_text(const Photo& photo) {
  std::string out;
  append_photo_json(out, photo);
  return out;
}

}  // namespace phorvex
