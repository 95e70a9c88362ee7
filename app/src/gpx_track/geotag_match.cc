/*
 * Turns capture times into track positions. match_photos_to_track loads the track, walks the
 * requested photos in list order and passes each readable time to place_on_track, which snaps to
 * an end or hands the two neighbouring points to interpolate_position. The search relies on the
 * track being sorted by time. A photo that can't be placed stays in the result without a position,
 * so callers can report it.
 */
#include "app/src/gpx_track/geotag_match.h"

#include <algorithm>
#include <cmath>

#include "app/src/catalog/listed_ids.h"
#include "app/src/exiftool/exif_datetime.h"

namespace phorvex {
namespace {

// `a - b`, or nothing when it leaves the 64-bit range.
std::optional<int64_t> checked_difference(int64_t a, int64_t b) {
  int64_t difference = 0;
  if (__builtin_sub_overflow(a, b, &difference)) return std::nullopt;
  return difference;
}

// The camera's wall-clock time is counted as if it were UTC; the offset subtracted later corrects
// it. Only a parse error means no time, other exceptions pass through.
std::optional<int64_t> capture_seconds(const std::optional<std::string>& date_taken) {
  if (!date_taken) return std::nullopt;
  try {
    return parse_exif_datetime(*date_taken).seconds_since_epoch();
  } catch (const DateParseError&) {
    return std::nullopt;
  }
}

}  // namespace

nlohmann::ordered_json GeotagMatch::to_json() const {
  nlohmann::ordered_json item;
  item["photoId"] = photo_id;
  item["filename"] = filename;
  // Both keys are written even without a position, as explicit nulls.
  item["lat"] = position ? nlohmann::ordered_json(position->lat) : nlohmann::ordered_json();
  item["lon"] = position ? nlohmann::ordered_json(position->lon) : nlohmann::ordered_json();
  return item;
}

LatLon interpolate_position(const TrackPoint& from, const TrackPoint& to, double f) {
  LatLon result;
  result.lat = from.lat + (to.lat - from.lat) * f;
  double span = to.lon - from.lon;
  if (std::abs(span) <= 180) {
    result.lon = from.lon + span * f;
    return result;
  }
  // Going from 170 to -170 the span is -340 and becomes 20. At f = 0.25 that gives 170 + 5 + 180 =
  // 355, and taking 180 off again leaves 175.
  span += span > 0 ? -360 : 360;
  double lon = std::fmod(from.lon + span * f + 180, 360);
  // fmod keeps the sign of its first argument: from -170 to 170 at f = 0.75 it gives -5, which
  // becomes 355 and then 175.
  if (lon < 0) lon += 360;
  result.lon = lon - 180;
  return result;
}

// A binary search, valid only on a track sorted by time.
size_t points_at_or_before(const std::vector<TrackPoint>& track, int64_t t) {
  auto it = std::upper_bound(track.begin(), track.end(), t,
                             [](int64_t value, const TrackPoint& p) { return value < p.time; });
  return static_cast<size_t>(it - track.begin());
}

std::optional<LatLon> place_on_track(const std::vector<TrackPoint>& track, int64_t capture,
                                     int64_t offset_seconds, int64_t max_gap_seconds) {
  if (track.empty()) return std::nullopt;
  std::optional<int64_t> t = checked_difference(capture, offset_seconds);
  if (!t) return std::nullopt;
  const TrackPoint& first = track.front();
  const TrackPoint& last = track.back();
  // Equality belongs here too, with a gap of 0, so a negative limit refuses even an exact hit.
  if (*t <= first.time) {
    std::optional<int64_t> gap = checked_difference(first.time, *t);
    if (!gap || *gap > max_gap_seconds) return std::nullopt;
    return LatLon{first.lat, first.lon};
  }
  if (*t >= last.time) {
    std::optional<int64_t> gap = checked_difference(*t, last.time);
    if (!gap || *gap > max_gap_seconds) return std::nullopt;
    return LatLon{last.lat, last.lon};
  }
  // The instant now lies strictly between the ends, so `i` is at least 1 and below the size, and
  // both neighbours exist. Since prev.time <= t < next.time, the span can't be zero.
  size_t i = points_at_or_before(track, *t);
  const TrackPoint& prev = track[i - 1];
  const TrackPoint& next = track[i];
  int64_t span = next.time - prev.time;
  // The limit applies to the distance between the two points, not to the nearer one, so a photo
  // exactly on a middle point is refused when the next point is too far off.
  if (span > max_gap_seconds) return std::nullopt;
  double f = static_cast<double>(*t - prev.time) / static_cast<double>(span);
  return interpolate_position(prev, next, f);
}

std::vector<GeotagMatch> match_photos_to_track(Db& db, const std::vector<int64_t>& photo_ids,
                                               const std::string& gpx_path, int64_t offset_seconds,
                                               int64_t max_gap_seconds, size_t* listed_count) {
  // Loaded before the ids are looked at, so a bad file throws even for an empty list.
  std::vector<TrackPoint> track = load_gpx_track(gpx_path);
  const ListedIds listed = ListedIds::photos(db, photo_ids);
  if (listed_count) *listed_count = listed.ids().size();
  std::vector<GeotagMatch> matches;
  matches.reserve(listed.known_count());
  // A photo trashed (or its folder removed) after the page listed it has nothing to place.
  auto query = db.prepare(
      "SELECT p.date_taken, p.filename, p.id FROM temp.listed_ids l "
      "JOIN photos p ON p.id = l.id ORDER BY l.position");
  while (query.step()) {
    GeotagMatch m;
    m.photo_id = query.get_int64(2);
    m.filename = query.get_text(1);
    if (std::optional<int64_t> capture = capture_seconds(query.get_optional_text(0))) {
      m.position = place_on_track(track, *capture, offset_seconds, max_gap_seconds);
    }
    matches.push_back(std::move(m));
  }
  return matches;
}

}  // namespace phorvex
