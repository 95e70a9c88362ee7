#include "app/src/contact_sheet/contact_sheet_command.h"

#include <sys/stat.h>

#include <optional>
#include <unordered_set>

#include "app/platform/quit_request.h"
#include "app/platform/user_messages.h"
#include "app/src/catalog/listed_ids.h"
#include "app/src/contact_sheet/contact_sheet_pdf.h"
#include "app/src/core/error.h"
#include "app/src/core/program_files.h"
#include "app/src/editing/text_file.h"
#include "app/platform/blocking_job.h"
#include "app/src/thumbnails/thumbnail_command.h"
#include "app/src/thumbnails/thumbnail_maker.h"
#include "app/src/thumbnails/thumbnail_name.h"

namespace phorvex {

namespace {

// The choice `value` names, of the two it may be; throws "unknown contact sheet KIND: VALUE".
bool choose(const std::string& value, const char* yes, const char* no, const char* kind) {
  if (value == yes) return true;
  if (value == no) return false;
  throw Error(std::string("unknown contact sheet ") + kind + ": " + echoed(value));
}

// The photo's path and orientation, or nothing when it has no catalog row.
std::optional<PhotoImageSource> photo_source(CatalogState& state, int64_t id) {
  try {
    return load_photo_image_source(state, id);
  } catch (const SqliteError& e) {
    if (e.code() == SQLITE_DONE) return std::nullopt;
    throw;
  }
}

std::vector<ContactSheetPhotoInput> first_of_each_photo(std::vector<ContactSheetPhotoInput> photos) {
  std::vector<ContactSheetPhotoInput> out;
  std::unordered_set<int64_t> seen;
  seen.reserve(photos.size());
  for (ContactSheetPhotoInput& photo : photos) {
    if (seen.insert(photo.id).second) out.push_back(std::move(photo));
  }
  return out;
}

}  // namespace

nlohmann::ordered_json generate_contact_sheet(CatalogState& state,
                                              std::vector<ContactSheetPhotoInput> photos,
                                              std::vector<std::string> column_headers,
                                              const std::string& format,
                                              const std::string& page_orientation,
                                              const std::string& theme, const std::string& dest_path) {
  const bool table = choose(format, "table", "classic", "format");
  const bool landscape = choose(page_orientation, "landscape", "portrait", "orientation");
  const bool dark = choose(theme, "dark", "light", "theme");
  // A relative path or a FIFO at the destination is refused before any thumbnail work.
  refuse_program_file(dest_path, "couldn't write PDF");
  check_output_path(dest_path, "couldn't write PDF");
  // Each photo is drawn once, where it is first listed; a list naming far more photos than the
  // catalog holds can't come from the library and is refused before any lookup.
  photos = first_of_each_photo(std::move(photos));
  state.db.with([&](Db& db) { refuse_list_beyond_catalog(db, photos.size()); });

  ThumbnailMap thumbnails;
  for (size_t i = 0; i < photos.size(); ++i) {
    // A request to stop ends the sheet between two photos, before anything is written.
    if (quit_requested()) throw Error(stopped_after("contact sheet", i, photos.size(), "photos"));
    const ContactSheetPhotoInput& photo = photos[i];
    std::optional<PhotoImageSource> source = photo_source(state, photo.id);
    if (!source) continue;
    const std::string path = (state.thumbnails_dir / thumbnail_file_name(photo.id, source->path)).string();
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
      const bool made = run_blocking([&] {
        try {
          make_thumbnail(source->path, path, source->orientation);
          return true;
        } catch (const Error&) {
          return false;
        }
      });
      if (!made) continue;
    }
    thumbnails[photo.id] = path;
  }
  return run_blocking([&] {
    return write_contact_sheet_pdf(photos, column_headers, table, landscape, dark, thumbnails, dest_path);
  });
}

}  // namespace phorvex
