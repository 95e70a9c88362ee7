#include "app/src/catalog/catalog_snapshot.h"

#include "app/src/catalog/photo_keyword_map.h"
#include "app/src/core/huge_pages.h"

#include <algorithm>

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

namespace {

constexpr size_t kBytesPerPhoto = 700;  // a typical record, to size the text once

void append_folders(std::string& out, const std::vector<Folder>& folders) {
  out.append("{\"folders\":[");
  for (size_t i = 0; i < folders.size(); ++i) {
    if (i) out.push_back(',');
    JsonWriter w(out);
    write_folder_json(w, folders[i]);
  }
  out.append("],\"photos\":[");
}

// Sizes the text from the number of rows, so it is not copied again and again while it grows.
// Never from the largest id: ids climb with every remove and re-import, and a reservation for
// millions of photos that are not there fails under a memory limit.
size_t expected_snapshot_bytes(Db& db) {
  auto query = db.prepare("SELECT COUNT(*) FROM photos");
  if (!query.step()) return 0;
  return static_cast<size_t>(std::max<int64_t>(query.get_int64(0), 0)) * kBytesPerPhoto;
}

}  // namespace

std::string catalog_snapshot_json_text(const CatalogSnapshot& snapshot) {
  std::string out;
  out.reserve(snapshot.photos.size() * kBytesPerPhoto);
  append_folders(out, snapshot.folders);
  for (size_t i = 0; i < snapshot.photos.size(); ++i) {
    if (i) out.push_back(',');
    append_photo_json(out, snapshot.photos[i]);
  }
  out.append("]}");
  return out;
}

void write_catalog_snapshot_json(Db& db, const std::function<void(std::string piece)>& emit) {
  std::vector<Folder> folders = read_folders(db);
  PhotoKeywordJson keywords = PhotoKeywordJson::load(db);
  auto query = db.prepare(std::string("SELECT ") + PHOTO_COLUMNS +
                          " FROM photos ORDER BY date_taken, filename");
  std::string out;
  out.reserve(kSnapshotPieceBytes + 64 * 1024);
  append_folders(out, folders);
  bool first = true;
  while (query.step()) {
    if (!first) out.push_back(',');
    first = false;
    append_photo_row_json(out, query, keywords.find(query.get_int64(0)));
    if (out.size() >= kSnapshotPieceBytes) {
      emit(std::move(out));
      out = std::string();
      out.reserve(kSnapshotPieceBytes + 64 * 1024);
    }
  }
  out.append("]}");
  emit(std::move(out));
}

std::string read_catalog_snapshot_json(Db& db) {
  std::string out;
  out.reserve(expected_snapshot_bytes(db));
  prefer_huge_pages(out);
  write_catalog_snapshot_json(db, [&out](std::string piece) { out += piece; });
  return out;
}

}  // namespace phorvex
