// The command reverse_geocode_photo: gives a photo the place name of its GPS position, looked up
// once per rounded position and kept in `geocode_cache`, and answers the photo. Each catalog step
// takes the `db` lock afresh; the lookup runs on the blocking pool with no catalog lock held, so
// other commands go on meanwhile. A photo whose position changed during the lookup keeps its place
// (the answer still fills the cache), so the page asks again for its new position.
// Thread-safety: the command answers from the blocking pool; any thread may call it.
#pragma once

#include <cstdint>

#include "app/src/catalog/catalog_state.h"
#include "app/src/catalog/photo.h"
#include "app/src/core/json_text.h"
#include "app/src/core/pending.h"
#include "app/src/geocode/fetch_place.h"
#include "app/src/geocode/geocode_throttle.h"

namespace phorvex {

inline constexpr const char* kNoGpsToGeocodeMessage = "Photo has no GPS coordinates to geocode";

Pending<JsonText> reverse_geocode_photo(CatalogState& state, int64_t photo_id);

// The same with its own throttle and time limits (tests).
Photo reverse_geocode_photo_inner(CatalogState& state, int64_t photo_id, GeocodeThrottle& throttle,
                                  std::chrono::milliseconds head_timeout,
                                  std::chrono::milliseconds body_timeout);

}  // namespace phorvex
