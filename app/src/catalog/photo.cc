#include "app/src/catalog/photo.h"

#include "app/src/keywords/keywords.h"

namespace phorvex {

const char* const PHOTO_COLUMNS =
    "id, folder_id, path, filename, extension, make, model, lens,\n"
    "    date_taken, gps_lat, gps_lon, aperture, shutter_speed, iso,\n"
    "    focal_length, width, height, copyright, artist, dirty, file_size, place, orientation,\n"
    "    has_serial_numbers, title, caption, rating, color_label, shutter_count, look_name";

Photo photo_from_row(const Statement& row) {
  Photo p;
  p.id = row.get_int64(0);
  p.folder_id = row.get_int64(1);
  p.path = row.get_text(2);
  p.filename = row.get_text(3);
  p.extension = row.get_text(4);
  p.make = row.get_optional_text(5);
  p.model = row.get_optional_text(6);
  p.lens = row.get_optional_text(7);
  p.date_taken = row.get_optional_text(8);
  p.gps_lat = row.get_optional_double(9);
  p.gps_lon = row.get_optional_double(10);
  p.aperture = row.get_optional_double(11);
  p.shutter_speed = row.get_optional_double(12);
  p.iso = row.get_optional_int64(13);
  p.focal_length = row.get_optional_double(14);
  p.width = row.get_optional_int64(15);
  p.height = row.get_optional_int64(16);
  p.copyright = row.get_optional_text(17);
  p.artist = row.get_optional_text(18);
  p.dirty = row.get_bool(19);
  p.file_size = row.get_optional_int64(20);
  p.place = row.get_optional_text(21);
  p.orientation = row.get_int64(22);
  p.has_serial_numbers = row.get_bool(23);
  p.title = row.get_optional_text(24);
  p.caption = row.get_optional_text(25);
  p.rating = row.get_optional_int64(26);
  p.color_label = row.get_optional_text(27);
  p.shutter_count = row.get_optional_int64(28);
  p.look_name = row.get_optional_text(29);
  return p;
}

std::vector<Photo> read_photo_rows(Statement& query) {
  return query_all(query, [](const Statement& row) { return photo_from_row(row); });
}

Photo load_photo(Db& db, int64_t id) {
  auto query = db.prepare(std::string("SELECT ") + PHOTO_COLUMNS + " FROM photos WHERE id = ?1");
  query.bind(1, id);
  Photo photo = query_row(query, [](const Statement& row) { return photo_from_row(row); });
  photo.keywords = photo_keyword_names(db, id);
  return photo;
}

void write_photo_json(JsonWriter& w, const Photo& p) {
  w.begin_object();
  w.key("id"); w.value(p.id);
  w.key("folderId"); w.value(p.folder_id);
  w.key("path"); w.value(p.path);
  w.key("filename"); w.value(p.filename);
  w.key("extension"); w.value(p.extension);
  w.key("make"); w.value(p.make);
  w.key("model"); w.value(p.model);
  w.key("lens"); w.value(p.lens);
  w.key("dateTaken"); w.value(p.date_taken);
  w.key("gpsLat"); w.value(p.gps_lat);
  w.key("gpsLon"); w.value(p.gps_lon);
  w.key("aperture"); w.value(p.aperture);
  w.key("shutterSpeed"); w.value(p.shutter_speed);
  w.key("iso"); w.value(p.iso);
  w.key("focalLength"); w.value(p.focal_length);
  w.key("width"); w.value(p.width);
  w.key("height"); w.value(p.height);
  w.key("orientation"); w.value(p.orientation);
  w.key("copyright"); w.value(p.copyright);
  w.key("artist"); w.value(p.artist);
  write_string_list_entry(w, "keywords", p.keywords);
  w.key("dirty"); w.value(p.dirty);
  w.key("fileSize"); w.value(p.file_size);
  w.key("place"); w.value(p.place);
  w.key("hasSerialNumbers"); w.value(p.has_serial_numbers);
  w.key("title"); w.value(p.title);
  w.key("caption"); w.value(p.caption);
  w.key("rating"); w.value(p.rating);
  w.key("colorLabel"); w.value(p.color_label);
  w.key("shutterCount"); w.value(p.shutter_count);
  w.key("lookName"); w.value(p.look_name);
  w.end_object();
}

std::string photo_json_text(const Photo& photo) {
  std::string out;
  JsonWriter w(out);
  write_photo_json(w, photo);
  return out;
}

}  // namespace phorvex
