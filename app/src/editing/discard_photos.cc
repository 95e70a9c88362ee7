#include "app/src/editing/discard_photos.h"

#include <memory>

#include "app/platform/quit_request.h"
#include "app/src/catalog/pending_edits.h"
#include "app/src/catalog/photo.h"
#include "app/src/catalog/update_counts.h"
#include "app/src/core/error.h"
#include "app/src/core/in_order_work.h"
#include "app/src/editing/disk_stamps.h"
#include "app/src/editing/file_claims.h"
#include "app/src/editing/save_photos.h"
#include "app/src/core/savepoint.h"
#include "app/src/exiftool/exiftool_pool.h"
#include "app/src/exiftool/metadata_reader.h"
#include "app/src/keywords/keywords.h"

namespace phorvex {

namespace {

std::string photo_path(Db& db, int64_t photo_id) {
  try {
    auto stmt = db.prepare("SELECT path FROM photos WHERE id = ?1");
    stmt.bind(1, photo_id);
    if (stmt.step()) return stmt.get_text(0);
  } catch (const Error&) {
  }
  throw Error("Photo not found");
}

void write_row(Db& db, int64_t photo_id, const ExifData& d) {
  db.prepare(
        "UPDATE photos SET\n"
        "                 make = ?1, model = ?2, lens = ?3, date_taken = ?4,\n"
        "                 gps_lat = ?5, gps_lon = ?6, aperture = ?7, shutter_speed = ?8,\n"
        "                 iso = ?9, focal_length = ?10, width = ?11, height = ?12,\n"
        "                 copyright = ?13, artist = ?14, title = ?15, caption = ?16,\n"
        "                 rating = ?17, color_label = ?18, raw_exif_json = ?19,\n"
        "                 place = NULL, dirty = 0\n"
        "             WHERE id = ?20")
      .bind(1, d.make).bind(2, d.model).bind(3, d.lens).bind(4, d.date_taken)
      .bind(5, d.gps_lat).bind(6, d.gps_lon).bind(7, d.aperture).bind(8, d.shutter_speed)
      .bind(9, d.iso).bind(10, d.focal_length).bind(11, d.width).bind(12, d.height)
      .bind(13, d.copyright).bind(14, d.artist).bind(15, d.title).bind(16, d.caption)
      .bind(17, d.rating).bind(18, d.color_label).bind(19, d.raw_exif_json)
      .bind(20, photo_id)
      .run();
}

// A read of the photo's file (or sidecar) and the stamps of both, taken just before it.
struct StampedRead {
  PhotoStamps stamps;
  MetadataRead read;
};

StampedRead stamp_and_read(const std::string& path, WriteMode mode) {
  FileClaims::Claim claim = FileClaims::global().claim({path, sidecar_to_write(path)});
  PhotoStamps stamps = photo_stamps_on_disk(path);
  MetadataRead read = read_metadata(path, mode == WriteMode::kDirect);
  return {with_answer_digest(stamps, read.data), std::move(read)};
}

// Puts what was read into the photo's row and keywords. The row describes the files as they are
// now, stamps included, so the next save is not refused as a change made since they were read.
void apply_read(Db& db, int64_t photo_id, const StampedRead& stamped) {
  with_savepoint(db, [&] {
    write_row(db, photo_id, stamped.read.data);
    write_photo_stamps(db, photo_id, stamped.stamps);
    write_photo_keywords(db, photo_id, stamped.read.keywords);
    clear_pending_edits(db, photo_id);
  });
}

}  // namespace

void revert_photo_from_file(Db& db, int64_t photo_id, WriteMode mode) {
  apply_read(db, photo_id, stamp_and_read(photo_path(db, photo_id), mode));
}

JsonText discard_photo(CatalogState& state, int64_t photo_id) {
  return state.db.with([&](Db& db) {
    revert_photo_from_file(db, photo_id, read_write_mode(db));
    return JsonText{photo_json_text(load_photo(db, photo_id))};
  });
}

nlohmann::ordered_json discard_all_dirty(CatalogState& state) {
  return state.db.with([&](Db& db) {
    const std::vector<int64_t> ids = dirty_photo_ids(db);
    const WriteMode mode = read_write_mode(db);
    UpdateCounts counts;
    auto paths = std::make_shared<std::vector<std::optional<std::string>>>(ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
      try {
        (*paths)[i] = photo_path(db, ids[i]);
      } catch (const Error&) {
      }
    }
    // The files are read at once; the rows are written in the photos' order. The reads own what
    // they use, since a stopped discard leaves them to end on their own.
    InOrderWork<std::optional<StampedRead>> reads(
        ids.size(),
        [paths, mode](size_t i) -> std::optional<StampedRead> {
          if (!(*paths)[i]) return std::nullopt;
          try {
            return stamp_and_read(*(*paths)[i], mode);
          } catch (const Error&) {
            return std::nullopt;
          }
        },
        ExifToolPool::global().size_limit());
    for (size_t i = 0; i < ids.size(); ++i) {
      // A request to stop ends the discard between two photos: the rest keep their edits, and
      // the reads under way are not waited for.
      std::optional<std::optional<StampedRead>> taken = reads.take_unless(i, quit_requested);
      if (!taken || quit_requested()) {
        counts.stop_requested("discard", i, ids.size());
        reads.abandon();
        break;
      }
      std::optional<StampedRead> read = std::move(*taken);
      bool reverted = false;
      if (read) {
        try {
          apply_read(db, ids[i], *read);
          reverted = true;
        } catch (const Error&) {
        }
      }
      ++(reverted ? counts.updated : counts.failed);
    }
    return counts.to_json();
  });
}

}  // namespace phorvex
