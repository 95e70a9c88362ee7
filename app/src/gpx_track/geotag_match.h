// Placing photos on a GPX track by their capture time: snapped to the nearest end just outside
// the track, interpolated between the two bracketing points inside it.
// Thread-safety: match_photos_to_track runs with the caller holding the catalog's `db` lock; the
// pure functions are thread-safe.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/src/core/sqlite_db.h"
#include "app/src/gpx_track/gpx_track.h"

namespace phorvex {

struct LatLon {
  double lat = 0;
  double lon = 0;
  bool operator==(const LatLon&) const = default;
};

struct GeotagMatch {
  int64_t photo_id = 0;
  std::string filename;
  std::optional<LatLon> position;  // absent when the photo is not placed

  // The page's GeotagPreviewItem: {"photoId", "filename", "lat", "lon"}, null when not placed.
  nlohmann::ordered_json to_json() const;
};

// The point between `from` and `to` at fraction `f` (0 at `from`). Latitude is linear; longitude
// too, except that two longitudes more than 180 degrees apart are joined the short way across
// the 180th meridian, the result wrapped into [-180, 180).
LatLon interpolate_position(const TrackPoint& from, const TrackPoint& to, double f);

// Where a photo whose clock read `capture_seconds` lands on the sorted `track` when the camera
// was `offset_seconds` ahead of it: nothing when the track is empty, the gap to the snapped end
// or between the bracketing points exceeds `max_gap_seconds`, or the instant or a distance leaves
// the 64-bit range.
std::optional<LatLon> place_on_track(const std::vector<TrackPoint>& track, int64_t capture_seconds,
                                     int64_t offset_seconds, int64_t max_gap_seconds);

// Loads the track at `gpx_path` and places every photo of `photo_ids` (in order, each id once) by
// its `date_taken`; a photo without a readable date is not placed, and an id no longer in the
// catalog has no match; `listed_count`, when given, receives the number of distinct ids. Throws
// the loader's Error, a list longer than the catalog's photos (listed_ids.h), or the database's
// SqliteError.
std::vector<GeotagMatch> match_photos_to_track(Db& db, const std::vector<int64_t>& photo_ids,
                                               const std::string& gpx_path, int64_t offset_seconds,
                                               int64_t max_gap_seconds,
                                               size_t* listed_count = nullptr);

// The index of the first point whose time is greater than `t` (the number of points at or
// before it).
size_t points_at_or_before(const std::vector<TrackPoint>& track, int64_t t);

}  // namespace phorvex
