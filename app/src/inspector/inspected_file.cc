/*
 * Turns one inspected file into JSON text by pushing keys and values through a single JsonWriter,
 * whose text is taken once the outer object is closed. The maker notes are a nested object written
 * by their own function into the same writer, so that function must be called where a key may come
 * next.
 */
#include "app/src/inspector/inspected_file.h"

namespace phorvex {

namespace {

template <typename T>
void entry(JsonWriter& w, std::string_view key, const T& value) {
  w.key(key);
  w.value(value);
}

}  // namespace

void write_maker_notes_entry(JsonWriter& w, const MakerNoteInfo& info) {
  w.key("makerNotes");
  w.begin_object();
  entry(w, "brand", info.brand);
  w.key("fields");
  // An array of label and value pairs keeps the order of info.fields and lets a label occur twice,
  // which an object keyed by label couldn't represent reliably.
  w.begin_array();
  for (const MakerNoteField& field : info.fields) {
    w.begin_object();
    entry(w, "label", field.label);
    entry(w, "value", field.value);
    w.end_object();
  }
  w.end_array();
  // The key is written before the branch, so a file without a focus area has an explicit null
  // here, not an absent key.
  w.key("focus");
  if (info.focus) {
    w.begin_object();
    entry(w, "x", info.focus->x);
    entry(w, "y", info.focus->y);
    entry(w, "w", info.focus->w);
    entry(w, "h", info.focus->h);
    w.end_object();
  } else {
    w.null();
  }
  w.end_object();
}

std::string inspected_file_json(const InspectedFile& file) {
  const ExifData& d = file.data;
  JsonWriter w;
  w.begin_object();
  entry(w, "path", file.path);
  entry(w, "filename", file.filename);
  entry(w, "extension", file.extension);
  write_optional_u64_entry(w, "fileSize", file.file_size);
  entry(w, "make", d.make);
  entry(w, "model", d.model);
  entry(w, "lens", d.lens);
  entry(w, "dateTaken", d.date_taken);
  entry(w, "gpsLat", d.gps_lat);
  entry(w, "gpsLon", d.gps_lon);
  entry(w, "aperture", d.aperture);
  entry(w, "shutterSpeed", d.shutter_speed);
  entry(w, "iso", d.iso);
  entry(w, "focalLength", d.focal_length);
  entry(w, "width", d.width);
  entry(w, "height", d.height);
  // A file that states no orientation is written as 1, the EXIF value for an image stored upright.
  entry(w, "orientation", d.orientation.value_or(1));
  entry(w, "copyright", d.copyright);
  entry(w, "artist", d.artist);
  entry(w, "title", d.title);
  entry(w, "caption", d.caption);
  entry(w, "rating", d.rating);
  entry(w, "colorLabel", d.color_label);
  entry(w, "shutterCount", d.shutter_count);
  entry(w, "lookName", d.look_name);
  entry(w, "hasSerialNumbers", d.has_serial_numbers);
  write_string_list_entry(w, "keywords", file.keywords);
  write_maker_notes_entry(w, file.maker_notes);
  entry(w, "hasSidecar", file.has_sidecar);
  w.end_object();
  return w.take();
}

}  // namespace phorvex
