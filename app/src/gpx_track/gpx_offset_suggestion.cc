/*
 * Tries two candidate clock offsets against a GPS track and keeps the one that puts more photos on
 * or near it. The command gathers the track and the readable capture times inside the database
 * call, suggest_offset derives the candidates from the extremes of both lists, and score counts
 * the fits of each. The first and last track points are taken as its time range, so the track must
 * be sorted and not empty.
 */
#include "app/src/gpx_track/gpx_offset_suggestion.h"

#include <algorithm>

#include "app/src/catalog/listed_ids.h"
#include "app/src/exiftool/exif_datetime.h"
#include "app/src/gpx_track/geotag_match.h"

namespace phorvex {
namespace {

// A photo fits when it lies this close to the nearest end of the track, or when the two points
// around it inside the track are at most this far apart.
constexpr int64_t kFitSeconds = 900;

uint64_t score(const std::vector<int64_t>& photo_times, const std::vector<TrackPoint>& track,
               int64_t offset) {
  const int64_t start = track.front().time;
  const int64_t end = track.back().time;
  uint64_t fits = 0;
  for (int64_t p : photo_times) {
    int64_t t = p - offset;
    int64_t distance;
    if (t <= start) {
      distance = start - t;
    } else if (t >= end) {
      distance = t - end;
    } else {
      // Here start < t < end, so t has a point on either side; a track with one point never gets
      // this far. The gap between the two points counts, not the distance to the nearer one:
      // points at 1000 and 2000 refuse t = 1400, because 1000 exceeds 900.
      size_t i = points_at_or_before(track, t);
      distance = track[i].time - track[i - 1].time;
    }
    if (distance <= kFitSeconds) ++fits;
  }
  return fits;
}

}  // namespace

std::optional<GpxOffsetSuggestion> suggest_offset(const std::vector<int64_t>& photo_times,
                                                  const std::vector<TrackPoint>& track) {
  if (track.empty() || photo_times.empty()) return std::nullopt;
  auto [min_it, max_it] = std::minmax_element(photo_times.begin(), photo_times.end());
  const int64_t start = track.front().time;
  const int64_t end = track.back().time;
  const int64_t c1 = *min_it - start;
  // Photos from 1000 to 3000 and a track from 500 to 2300 give c1 = 500 and c2 = 2000 - 1400 =
  // 600.
  const int64_t c2 = (*min_it + *max_it) / 2 - (start + end) / 2;
  GpxOffsetSuggestion best{c1, score(photo_times, track, c1)};
  if (c2 != c1) {
    uint64_t second = score(photo_times, track, c2);
    // A tie keeps c1, the offset from the earliest photo.
    if (second > best.sample_size) best = {c2, second};
  }
  // Doubling avoids a rounded half: 2 fits of 4 photos pass, 1 of 3 does not.
  if (2 * best.sample_size < photo_times.size()) return std::nullopt;
  return best;
}

nlohmann::ordered_json suggest_gpx_offset(CatalogState& state,
                                          const std::vector<int64_t>& photo_ids,
                                          const std::string& gpx_path) {
  return state.db.with([&](Db& db) {
    std::vector<TrackPoint> track = load_gpx_track(gpx_path);
    std::vector<int64_t> photo_times;
    // photo_ids is used only here, so this must come before the query that joins temp.listed_ids.
    const ListedIds listed = ListedIds::photos(db, photo_ids);
    // A photo no longer in the catalog takes no part, like one without a date.
    auto query = db.prepare(
        "SELECT p.date_taken FROM temp.listed_ids l JOIN photos p ON p.id = l.id "
        "ORDER BY l.position");
    while (query.step()) {
      std::optional<std::string> date = query.get_optional_text(0);
      if (!date) continue;
      try {
        photo_times.push_back(parse_exif_datetime(*date).seconds_since_epoch());
      } catch (const DateParseError&) {
      }
    }
    std::optional<GpxOffsetSuggestion> suggestion = suggest_offset(photo_times, track);
    return suggestion ? suggestion->to_json() : nlohmann::ordered_json();
  });
}

}  // namespace phorvex
