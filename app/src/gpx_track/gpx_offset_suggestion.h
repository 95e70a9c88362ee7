// Guessing how far a camera's clock was off from a GPS logger's: two candidate offsets (earliest
// photo on the track's start, middle of the photos on the track's middle), each scored by how
// many dated photos it puts on or near the track.
// Thread-safety: suggest_gpx_offset takes the catalog's `db` lock for its whole body; the pure
// function is thread-safe.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/src/catalog/catalog_state.h"
#include "app/src/gpx_track/gpx_track.h"

namespace phorvex {

struct GpxOffsetSuggestion {
  int64_t offset_seconds = 0;  // track time = capture time - offset
  uint64_t sample_size = 0;    // dated photos the offset fits

  bool operator==(const GpxOffsetSuggestion&) const = default;
  nlohmann::ordered_json to_json() const {
    return nlohmann::ordered_json{{"offsetSeconds", offset_seconds}, {"sampleSize", sample_size}};
  }
};

// The better candidate for the capture times `photo_times` against the sorted `track`, or nothing
// when either list is empty or the better one fits fewer than half of the photos.
std::optional<GpxOffsetSuggestion> suggest_offset(const std::vector<int64_t>& photo_times,
                                                  const std::vector<TrackPoint>& track);

// Command suggest_gpx_offset: {"offsetSeconds", "sampleSize"} or null; photos without a readable
// date, and ids no longer in the catalog, take no part. Throws the loader's Error.
nlohmann::ordered_json suggest_gpx_offset(CatalogState& state,
                                          const std::vector<int64_t>& photo_ids,
                                          const std::string& gpx_path);

}  // namespace phorvex
