/*
 * Checks the placing of photos on a track at three levels: the pure functions with tables of
 * numbers, the commands on a test catalog, and the same commands called through the page bridge
 * with JSON arguments. The catalog tests share a two-point track and photos that start with known
 * coordinates and a place, so both a write and its absence show in the row. The offset suggestion
 * is tested here as well, since it works on the same tracks and capture times.
 */
#include "app/src/gpx_track/geotag_match.h"

#include <gtest/gtest.h>

#include <limits>

#include "app/src/editing/editing_test_support.h"
#include "app/src/gpx_track/geotag_commands.h"
#include "app/src/gpx_track/gpx_offset_suggestion.h"
#include "tests/bridge_test_support.h"
#include "tests/catalog_fixture.h"
#include "tests/test_support.h"

namespace phorvex {
namespace {

using testing::add_test_photo;
using testing::error_message;
using testing::exec_sql;
using testing::sql_value;

constexpr int64_t k10Utc = 1622541600;  // 2021-06-01T10:00:00Z
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// `position` is the raw attribute text of a point. An empty list gives a well-formed file whose
// segment has no points.
std::string gpx_of(const std::vector<std::pair<std::string, std::string>>& points) {
  std::string body = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\"><trk><trkseg>";
  for (const auto& [position, time] : points) {
    body += "<trkpt " + position + "><time>" + time + "</time></trkpt>";
  }
  return body + "</trkseg></trk></gpx>";
}

// Gives each test a fresh catalog and a track from (47, 8) to (48, 9) over ten minutes. The
// track's halfway time, 10:05 UTC, therefore lands on (47.5, 8.5), the value most tests look for.
class GeotagTest : public ::testing::Test {
 protected:
  GeotagTest() : state_(testing::make_test_catalog()) {
    gpx_ = write("track.gpx", gpx_of({{"lat=\"47.0\" lon=\"8.0\"", "2021-06-01T10:00:00Z"},
                                      {"lat=\"48.0\" lon=\"9.0\"", "2021-06-01T10:10:00Z"}}));
  }
  std::string write(const std::string& name, const std::string& content) {
    std::string path = (dir_ / name).string();
    testing::write_file(path, content);
    return path;
  }
  // With a null date the row stays as add_test_photo made it. A dated photo also gets coordinates
  // and a place that no test track yields, so "1.5,2.5,0,Old Town" later means untouched.
  int64_t photo(const std::string& name, const char* date_taken) {
    int64_t id = add_test_photo(*state_, "/photos/" + name);
    if (date_taken) {
      exec_sql(*state_, "UPDATE photos SET date_taken = '" + std::string(date_taken) +
                            "', gps_lat = 1.5, gps_lon = 2.5, place = 'Old Town' WHERE id = " +
                            std::to_string(id));
    }
    return id;
  }
  nlohmann::ordered_json preview(const std::vector<int64_t>& ids, int64_t offset, int64_t gap,
                                 const std::string& path = {}) {
    // An empty path selects the fixture's own track.
    return preview_geotag_from_gpx(*state_, ids, path.empty() ? gpx_ : path, offset, gap);
  }
  nlohmann::ordered_json apply(const std::vector<int64_t>& ids, int64_t offset, int64_t gap,
                               const std::string& path = {}) {
    return apply_geotag_from_gpx(*state_, ids, path.empty() ? gpx_ : path, offset, gap);
  }
  // In SQL a NULL joined with || makes the whole text NULL, so only the place, which an edit
  // clears, is wrapped in coalesce. Use it on photos that have coordinates.
  std::string row(int64_t id) {
    return sql_value(*state_, "SELECT gps_lat || ',' || gps_lon || ',' || dirty || ',' || "
                              "coalesce(place, 'NULL') FROM photos WHERE id = " +
                                  std::to_string(id));
  }

  testing::TempDir dir_;
  std::unique_ptr<CatalogState> state_;
  std::string gpx_;
};

// Covers snapping at both ends, interpolation, the gap limit on either side of its boundary, and
// arithmetic at the edge of the 64-bit range.
TEST(PlaceOnTrackTest, Table) {
  const std::vector<TrackPoint> track = {
      {k10Utc, 47, 8}, {k10Utc + 600, 48, 9}, {k10Utc + 1200, 49, 10}};
  struct Case {
    int64_t capture, offset, gap;
    std::optional<LatLon> expected;
  };
  // In the first row the camera is two hours ahead: capture minus 7200 is 300 s into a 600 s
  // segment, so f = 0.5 and the result is (47.5, 8.5). The second row lowers the limit by one
  // second and the same photo is refused. With offset kMax the instant is k10Utc - kMax, and its
  // distance to the start is exactly kMax, which still fits both the type and the limit.
  const Case cases[] = {
      {k10Utc + 7200 + 300, 7200, 600, LatLon{47.5, 8.5}},
      {k10Utc + 7200 + 300, 7200, 599, std::nullopt},
      {k10Utc - 30, 0, 30, LatLon{47, 8}},
      {k10Utc - 30, 0, 29, std::nullopt},
      {k10Utc + 1230, 0, 30, LatLon{49, 10}},
      {k10Utc, 0, 0, LatLon{47, 8}},
      {k10Utc + 600, 0, 0, std::nullopt},        // the span to the next point is 600 s
      {k10Utc + 600, 0, 600, LatLon{48, 9}},     // exactly on the middle point
      {k10Utc + 300, 0, -1, std::nullopt},
      {k10Utc, 0, -1, std::nullopt},
      // Instants and distances beyond the 64-bit range place nothing.
      {k10Utc, kMin, kMax, std::nullopt},
      {k10Utc, kMax, kMax, LatLon{47, 8}},            // t and first - t still in range
      {-k10Utc, kMax - k10Utc, kMax, std::nullopt},  // t = kMin + 1: first - t overflows
      {-k10Utc, kMax, kMax, std::nullopt},             // t below the range
      {k10Utc, k10Utc - 1000, kMax, LatLon{47, 8}},
      {k10Utc, -(kMax - 2 * k10Utc), kMax, LatLon{49, 10}},  // far after the end, in range
  };
  for (const Case& c : cases) {
    EXPECT_EQ(place_on_track(track, c.capture, c.offset, c.gap), c.expected)
        << c.capture << " offset " << c.offset << " gap " << c.gap;
  }
  // Even the largest gap can't place a photo on a track without points.
  EXPECT_EQ(place_on_track({}, k10Utc, 0, kMax), std::nullopt);
}

// Checks longitudes on both sides of the 180th meridian, along with ordinary spans that must stay
// linear.
TEST(InterpolatePositionTest, ShortArcAcrossTheAntimeridian) {
  struct Case {
    double from_lon, to_lon, f, lon;
  };
  // From 179 to -179 the short way is 2 degrees; halfway gives 180, which is reported as -180
  // because the range excludes 180. From -90 to 90 the span is exactly 180, which still counts as
  // direct, so the middle is 0.
  const Case cases[] = {
      {179, -179, 0.5, -180}, {170, -170, 0.25, 175},  {-170, 170, 0.25, -175},
      {-179, 179, 0.75, 179.5}, {10, 20, 0.5, 15},     {-90, 90, 0.5, 0},
      {8, 9, 0.5, 8.5},
  };
  for (const Case& c : cases) {
    // The points' times, 0 and 10, play no part; latitude runs from 10 to 20, so it must be 10 +
    // 10 * f.
    LatLon p = interpolate_position({0, 10, c.from_lon}, {10, 20, c.to_lon}, c.f);
    EXPECT_DOUBLE_EQ(p.lon, c.lon) << c.from_lon << " -> " << c.to_lon << " at " << c.f;
    EXPECT_DOUBLE_EQ(p.lat, 10 + 10 * c.f);
  }
}

TEST_F(GeotagTest, PreviewListsEachIdOnceInOrder) {
  int64_t placed = photo("placed.jpg", "2021:06:01 12:05:00");
  int64_t undated = photo("undated.jpg", nullptr);
  // 30 February doesn't exist, so this text fails to parse and the photo is listed with nulls.
  int64_t unreadable = photo("unreadable.jpg", "2021:02:30 12:05:00");
  // `placed` is given twice and must appear once, at its first position.
  auto items = preview({placed, undated, placed, unreadable}, 7200, 600);
  EXPECT_EQ(items.dump(),
            "[{\"photoId\":1,\"filename\":\"placed.jpg\",\"lat\":47.5,\"lon\":8.5},"
            "{\"photoId\":2,\"filename\":\"undated.jpg\",\"lat\":null,\"lon\":null},"
            "{\"photoId\":3,\"filename\":\"unreadable.jpg\",\"lat\":null,\"lon\":null}]");
  // The preview found a position, yet the row still has its old values and isn't dirty.
  EXPECT_EQ(row(placed), "1.5,2.5,0,Old Town");
  EXPECT_EQ(preview({}, 0, 600).dump(), "[]");
}

TEST_F(GeotagTest, ApplyWritesPlainTextsAsPendingEdits) {
  int64_t middle = photo("middle.jpg", "2021:06:01 12:05:00");
  int64_t start = photo("start.jpg", "2021:06:01 12:00:00");
  int64_t undated = photo("undated.jpg", nullptr);
  // Two hours back is 13:00 UTC, 10,200 s after the track's end and far over the limit of 600.
  int64_t outside = photo("outside.jpg", "2021:06:01 15:00:00");
  EXPECT_EQ(apply({middle, start, undated, outside}, 7200, 600).dump(),
            "{\"updated\":2,\"failed\":2}");
  // A written photo has new coordinates, is marked dirty and has lost its old place name.
  EXPECT_EQ(row(middle), "47.5,8.5,1,NULL");
  EXPECT_EQ(row(start), "47.0,8.0,1,NULL");
  // Edits carry the coordinates as text, so this checks that the column still ends up holding a
  // number.
  EXPECT_EQ(sql_value(*state_, "SELECT typeof(gps_lon) FROM photos WHERE id = " +
                                   std::to_string(start)),
            "real");
  EXPECT_EQ(row(outside), "1.5,2.5,0,Old Town");
  EXPECT_EQ(apply({}, 0, 600).dump(), "{\"updated\":0,\"failed\":0}");
}

TEST_F(GeotagTest, APhotoGoneFromTheCatalogFailsAlone) {
  int64_t a = photo("a.jpg", "2021:06:01 10:05:00");
  int64_t gone = photo("gone.jpg", "2021:06:01 10:05:00");
  photo("unlisted.jpg", "2021:06:01 10:05:00");  // the lists stay within the catalog
  // Two photos remain after this, so the two-id lists below are no longer than the catalog and
  // aren't refused for their length.
  exec_sql(*state_, "DELETE FROM photos WHERE id = " + std::to_string(gone));
  // The missing id comes first, to show that it leaves no empty entry ahead of the known photo.
  EXPECT_EQ(preview({gone, a}, 0, 600).dump(),
            "[{\"photoId\":1,\"filename\":\"a.jpg\",\"lat\":47.5,\"lon\":8.5}]");
  EXPECT_EQ(suggest_gpx_offset(*state_, {a, gone}, gpx_).dump(),
            suggest_gpx_offset(*state_, {a}, gpx_).dump());
  // The preview drops the missing id without a word, whereas the apply counts it as failed.
  EXPECT_EQ(apply({a, gone}, 0, 600).dump(), "{\"updated\":1,\"failed\":1}");
  EXPECT_EQ(row(a), "47.5,8.5,1,NULL");
}

TEST_F(GeotagTest, FailuresWriteNothing) {
  int64_t a = photo("a.jpg", "2021:06:01 10:05:00");

  std::string missing = (dir_ / "missing.gpx").string();
  const std::string message = "couldn't open " + missing + ": the file is gone";
  // No photos are given, yet the missing file is still reported, because the track is loaded
  // first.
  EXPECT_EQ(error_message([&] { apply({}, 0, 600, missing); }), message);
  EXPECT_EQ(error_message([&] { preview({a}, 0, 600, missing); }), message);
  EXPECT_EQ(error_message([&] { suggest_gpx_offset(*state_, {}, missing); }), message);

  std::string empty = write("empty.gpx", gpx_of({}));
  // A readable file without points isn't an error: the photo simply counts as failed, whatever the
  // gap limit.
  EXPECT_EQ(apply({a}, 0, kMax, empty).dump(), "{\"updated\":0,\"failed\":1}");
  EXPECT_EQ(row(a), "1.5,2.5,0,Old Town");
}

TEST_F(GeotagTest, RefusedLongitudeKeepsTheOldLatitude) {
  int64_t refused = photo("refused.jpg", "2021:06:01 10:05:00");
  int64_t other = photo("other.jpg", "2021:06:01 10:05:00");
  // The trigger refuses only the longitude of one photo. RAISE(ABORT) undoes the refused statement
  // but leaves the transaction open, so the command itself has to take back the latitude and can
  // still go on to the next photo.
  exec_sql(*state_, "CREATE TRIGGER refuse_lon BEFORE UPDATE OF gps_lon ON photos "
                    "WHEN NEW.id = " + std::to_string(refused) +
                        " BEGIN SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_EQ(apply({refused, other}, 0, 600).dump(), "{\"updated\":1,\"failed\":1}");
  // Besides the old latitude, the clean flag and the place must survive the refused edit.
  EXPECT_EQ(row(refused), "1.5,2.5,0,Old Town");
  EXPECT_EQ(row(other), "47.5,8.5,1,NULL");
}

// Once a task has failed while holding the catalog lock, each of the three commands must report
// that same message instead of working on the catalog.
TEST_F(GeotagTest, PoisonedLockAnswersForEveryCommand) {
  int64_t a = photo("a.jpg", "2021:06:01 10:05:00");
  testing::poison_catalog_lock(*state_);
  const std::string poisoned = "poisoned lock: another task failed inside";
  EXPECT_EQ(error_message([&] { preview({a}, 0, 600); }), poisoned);
  EXPECT_EQ(error_message([&] { apply({a}, 0, 600); }), poisoned);
  EXPECT_EQ(error_message([&] { suggest_gpx_offset(*state_, {a}, gpx_); }), poisoned);
}

class GeotagBridgeTest : public testing::BridgeTest {};

// Calls the commands by name with JSON text, which also checks the argument names the page has to
// use.
TEST_F(GeotagBridgeTest, CommandsThroughThePageBridge) {
  testing::TempDir dir;
  std::string gpx = (dir / "track.gpx").string();
  testing::write_file(gpx, gpx_of({{"lat=\"47.0\" lon=\"8.0\"", "2021-06-01T10:00:00Z"},
                                   {"lat=\"48.0\" lon=\"9.0\"", "2021-06-01T10:10:00Z"}}));
  exec_sql(catalog(), "INSERT INTO folders (id, path, name) VALUES (1, '/photos', 'photos')");
  int64_t id = add_test_photo(catalog(), "/photos/a.jpg");
  exec_sql(catalog(), "UPDATE photos SET date_taken = '2021:06:01 12:05:00'");
  nlohmann::json args = {{"photoIds", {id}}, {"gpxPath", gpx}, {"timeOffsetSeconds", 7200},
                         {"maxGapSeconds", 600}};
  EXPECT_EQ(value_of("preview_geotag_from_gpx", args.dump()).dump(),
            "[{\"photoId\":1,\"filename\":\"a.jpg\",\"lat\":47.5,\"lon\":8.5}]");
  // One photo can't reveal the camera's real offset of 7200. It is laid on the track's start, and
  // 12:05 minus 10:00 gives 7500.
  EXPECT_EQ(value_of("suggest_gpx_offset", nlohmann::json{{"photoIds", {id}}, {"gpxPath", gpx}}.dump()).dump(),
            "{\"offsetSeconds\":7500,\"sampleSize\":1}");
  EXPECT_EQ(value_of("apply_geotag_from_gpx", args.dump()).dump(), "{\"updated\":1,\"failed\":0}");
  // A number sent as a string must be refused rather than converted.
  args["maxGapSeconds"] = "600";
  EXPECT_NE(error_of("apply_geotag_from_gpx", args.dump()), "");
}

// Only times matter to the suggestion, so every point sits at (0, 0).
std::vector<TrackPoint> track_at(const std::vector<int64_t>& times) {
  std::vector<TrackPoint> track;
  for (int64_t t : times) track.push_back({t, 0, 0});
  return track;
}

// Each row gives photo times, a track, and the expected offset with the number of photos that fit
// it.
TEST(SuggestOffsetTest, Table) {
  using S = std::optional<GpxOffsetSuggestion>;
  const auto track = track_at({0, 600, 1200, 1800, 2400, 3000, 3600});
  struct Case {
    const char* what;
    std::vector<int64_t> photos;
    std::vector<TrackPoint> track;
    S expected;
  };
  // In the first row, offset 3600 moves the photos to 0, 1200 and 3600, all on the track. With the
  // single point at 500, offset 500 puts them at -400, 500 and 1400, at most 900 s away, so all
  // three fit. In the 901 s row the middle photo drops out because the next point is 901 s on. Two
  // fitting photos out of four are enough for a suggestion, two out of five are not.
  const Case cases[] = {
      {"an hour ahead", {3600, 4800, 7200}, track, GpxOffsetSuggestion{3600, 3}},
      {"behind", {-5000, -4000}, track, GpxOffsetSuggestion{-5000, 2}},
      {"single point", {100, 1000, 1900}, track_at({500}), GpxOffsetSuggestion{500, 3}},
      {"inside, 901 s apart", {0, 1000, 1901}, track_at({0, 1000, 1901}),
       GpxOffsetSuggestion{0, 2}},
      {"four photos, two fit", {0, 100, 5000, 9000}, track_at({0, 900, 1800}),
       GpxOffsetSuggestion{0, 2}},
      {"five photos, two fit", {0, 100, 5000, 9000, 20000}, track_at({0, 900, 1800}), S{}},
      {"no photos", {}, track, S{}},
      {"empty track", {1, 2}, {}, S{}},
  };
  for (const Case& c : cases) EXPECT_EQ(suggest_offset(c.photos, c.track), c.expected) << c.what;

  // Equal scores keep the first candidate (the earliest photo on the track's start).
  auto tie = suggest_offset({0, 100000}, track_at({0, 10000}));
  ASSERT_TRUE(tie);
  EXPECT_EQ(tie->offset_seconds, 0);
}

TEST_F(GeotagTest, SuggestionSkipsUndatedPhotos) {
  int64_t undated = photo("undated.jpg", nullptr);
  // Without a dated photo there is nothing to compare, and the answer is null.
  EXPECT_EQ(suggest_gpx_offset(*state_, {undated}, gpx_).dump(), "null");
  int64_t dated = photo("dated.jpg", "2021:06:01 08:00:00");
  int64_t other = photo("other.jpg", "2021:06:01 08:00:00");
  // 08:00 on the camera against a start at 10:00 gives -7200. `dated` is listed twice but counts
  // once, and the undated photo isn't part of the sample.
  EXPECT_EQ(suggest_gpx_offset(*state_, {undated, dated, other, dated}, gpx_).dump(),
            "{\"offsetSeconds\":-7200,\"sampleSize\":2}");
}

}  // namespace
}  // namespace phorvex
