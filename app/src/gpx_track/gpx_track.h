// A GPX track as geotagging needs it: the timed points of every track segment, sorted by time.
// Pure function of the file; touches no shared state and is thread-safe (callers read tracks
// while they hold the catalog lock).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace phorvex {

struct TrackPoint {
  int64_t time = 0;  // whole seconds since 1970-01-01T00:00:00 UTC, negative before it
  double lat = 0;    // degrees, as in the file
  double lon = 0;

  bool operator==(const TrackPoint&) const = default;
};

// Reads the GPX 1.0 or 1.1 document at `path` and answers the timed points of its tracks
// (`trk`/`trkseg`/`trkpt`) in ascending time; equal times keep document order. Points without a
// time are skipped; routes and waypoints are ignored; an empty list is no error.
// Throws Error "couldn't open {path}: {reason}" or "couldn't parse {path}: {reason}" (XML that is
// not well formed, a DTD, a missing or other version, a bad time, a coordinate out of range).
std::vector<TrackPoint> load_gpx_track(const std::string& path);

}  // namespace phorvex
