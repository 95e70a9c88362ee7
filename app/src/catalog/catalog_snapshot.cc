#include "app/src/catalog/catalog_snapshot.h"

#include "app/src/catalog/photo_keyword_map.h"

namespace phorvex {

CatalogSnapshot read_catalog_snapshot(Db& db) {
  CatalogSnapshot snapshot;
  snapshot.folders = read_folders(db);
  {
    // Sized once: growing a vector of 100,000 records moves every record several times.
    auto count = db.prepare("SELECT COUNT(*) FROM photos");
    if (count.step()) snapshot.photos.reserve(static_cast<size_t>(count.get_int64(0)));
    auto query = db.prepare(std::string("SELECT ") + PHOTO_COLUMNS +
                            " FROM photos ORDER BY date_taken, filename");
    while (query.step()) snapshot.photos.push_back(photo_from_row(query));
  }
  PhotoKeywordMap keywords = load_photo_keyword_map(db);
  for (Photo& photo : snapshot.photos) {
    auto it = keywords.find(photo.id);
    if (it != keywords.end()) photo.keywords = std::move(it->second);
  }
  return snapshot;
}

std::string catalog_snapshot_json_text(const CatalogSnapshot& snapshot) {
  std::string out;
  out.reserve(4096 + snapshot.folders.size() * 128 + snapshot.photos.size() * 768);
  JsonWriter w(out);
  w.begin_object();
  w.key("folders");
  w.begin_array();
  for (const Folder& folder : snapshot.folders) write_folder_json(w, folder);
  w.end_array();
  w.key("photos");
  w.begin_array();
  for (const Photo& photo : snapshot.photos) write_photo_json(w, photo);
  w.end_array();
  w.end_object();
  return out;
}

}  // namespace phorvex
