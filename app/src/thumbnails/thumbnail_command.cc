/*
 * Looks up the photo's row, derives the cache path from its id and path text, and answers at once
 * if that file exists; otherwise a blocking job makes it and answers the same path.
 */
#include "app/src/thumbnails/thumbnail_command.h"

#include <sys/stat.h>

#include "app/src/catalog/photo.h"
#include "app/src/core/utf8.h"
#include "app/platform/blocking_job.h"
#include "app/src/thumbnails/thumbnail_maker.h"
#include "app/src/thumbnails/thumbnail_name.h"

namespace phorvex {

PhotoImageSource load_photo_image_source(CatalogState& state, int64_t photo_id) {
  return state.db.with([&](Db& db) {
    Statement stmt = db.prepare("SELECT path, orientation FROM photos WHERE id = ?1");
    stmt.bind(1, photo_id);
    if (!stmt.step()) throw PhotoNotFound();
    return PhotoImageSource{stmt.get_text(0), stmt.get_int64(1)};
  });
}

Pending<nlohmann::ordered_json> get_thumbnail(CatalogState& state, int64_t photo_id) {
  PhotoImageSource photo = load_photo_image_source(state, photo_id);
  std::string destination =
      (state.thumbnails_dir / thumbnail_file_name(photo_id, photo.path)).string();
  struct stat st;
  // Any stat failure, not just a missing file, leads to making the thumbnail.
  if (::stat(destination.c_str(), &st) == 0) {
    return Pending<nlohmann::ordered_json>::ready(lossy_utf8(destination));
  }
  // The job owns its strings because it may run after this call has returned.
  return blocking_pending([photo = std::move(photo), destination = std::move(destination)] {
    make_thumbnail(photo.path, destination, photo.orientation);
    return nlohmann::ordered_json(lossy_utf8(destination));
  });
}

}  // namespace phorvex
