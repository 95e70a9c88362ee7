// The geotagging commands: previewing where the selected photos land on a GPX track, writing
// those positions as pending edits, and guessing the camera clock's offset from the track.
// Thread-safety: each command takes the catalog's `db` lock for its whole body, reading the
// GPX file included.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/src/catalog/catalog_state.h"

namespace phorvex {

// Command preview_geotag_from_gpx: one {"photoId", "filename", "lat", "lon"} per id, in order,
// each id once; an id no longer in the catalog is left out. Nothing is written.
nlohmann::ordered_json preview_geotag_from_gpx(CatalogState& state,
                                               const std::vector<int64_t>& photo_ids,
                                               const std::string& gpx_path,
                                               int64_t time_offset_seconds,
                                               int64_t max_gap_seconds);

// Command apply_geotag_from_gpx: writes each placed photo's latitude and longitude together as
// field edits (dirty, place cleared) and answers UpdateCounts, each id once; unplaced photos,
// photos no longer in the catalog and photos whose edit fails count as failed. A GPX or catalog
// error before the first edit writes nothing.
nlohmann::ordered_json apply_geotag_from_gpx(CatalogState& state,
                                             const std::vector<int64_t>& photo_ids,
                                             const std::string& gpx_path,
                                             int64_t time_offset_seconds, int64_t max_gap_seconds);

}  // namespace phorvex
