// The command get_thumbnail: the absolute path of a photo's cached thumbnail, made first (on the
// blocking pool, through the thumbnail gate) when the file is missing. A file that exists is used
// as it is.
// Thread-safety: runs on any thread; holds the catalog lock only while reading the photo's row.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "app/src/catalog/catalog_state.h"
#include "app/src/core/pending.h"

namespace phorvex {

// Answers the path as a JSON string. Throws Error with the exact message for the page when the
// row can't be read; a failure to make the file is the pending answer's message.
Pending<nlohmann::ordered_json> get_thumbnail(CatalogState& state, int64_t photo_id);

// The photo's path and orientation ("SELECT path, orientation FROM photos WHERE id = ?1");
// throws PhotoNotFound for an id without a row, else the database layer's error.
struct PhotoImageSource {
  std::string path;
  int64_t orientation = 1;
};
PhotoImageSource load_photo_image_source(CatalogState& state, int64_t photo_id);

}  // namespace phorvex
