/*
 * Checks the ISO time parser and the GPX loader against small documents built in memory and
 * written to a temporary directory. The helpers point, track and gpx nest into each other to form
 * a whole file, and the tests compare the loaded points or the exact error text. Because errors
 * carry a line and column, the helpers' line breaks and tag lengths are part of what the tests
 * expect. The last test loads a stored fixture instead.
 */
#include "app/src/gpx_track/gpx_track.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/src/gpx_track/iso_time.h"
#include "tests/test_support.h"

namespace phorvex {
namespace {

using testing::error_message;
using testing::TempDir;
using testing::write_file;

// 2021-06-01 is 18779 days after 1970-01-01, so this is 18779 * 86400 + 10 * 3600.
constexpr int64_t k2021June1At10Utc = 1622541600;

std::string gpx(const std::string& body, const std::string& root_attributes =
                                             "version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\"") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx " + root_attributes + ">\n" + body +
         "</gpx>\n";
}

// An empty time leaves out the time element altogether, which makes an untimed point rather than a
// bad one.
std::string point(const std::string& lat, const std::string& lon, const std::string& time) {
  std::string p = "<trkpt lat=\"" + lat + "\" lon=\"" + lon + "\">";
  if (!time.empty()) p += "<time>" + time + "</time>";
  return p + "</trkpt>\n";
}

std::string track(const std::vector<std::string>& segments) {
  std::string t = "<trk>";
  for (const auto& s : segments) t += "<trkseg>" + s + "</trkseg>";
  return t + "</trk>\n";
}

// Gives each test its own directory. The default file name is the same on each call, so a test
// that needs two distinct files has to pass a name.
class GpxTrackTest : public ::testing::Test {
 protected:
  std::string write(const std::string& content, const std::string& name = "track.gpx") {
    std::string path = (dir_ / name).string();
    write_file(path, content);
    return path;
  }
  TempDir dir_;
};

TEST(IsoTimeTest, Table) {
  struct Case {
    const char* text;
    std::optional<int64_t> seconds;
  };
  // The rows show that an offset is subtracted (12:00 at +02:00 and 08:30 at -0130 are both 10:00
  // UTC), that a missing zone means UTC, and that fractions are dropped, not rounded: 10:00:00.900
  // stays at 10:00:00.
  const Case cases[] = {
      {"2021-06-01T12:00:00+02:00", k2021June1At10Utc},
      {"2021-06-01T10:00:00Z", k2021June1At10Utc},
      {"2021-06-01T10:00:00", k2021June1At10Utc},
      {"2021-06-01T10:00:00.900Z", k2021June1At10Utc},
      {"2021-06-01T08:30:00-0130", k2021June1At10Utc},
      {"2021-06-01T10:00:00,5", k2021June1At10Utc},
      {"1969-12-31T23:59:59Z", -1},
      {"1970-01-01T00:00:00Z", 0},
      {"2024-02-29T00:00:00Z", 1709164800},
      {"2021-06-01 10:00:00Z", std::nullopt},   // a space instead of T
      {"2021-02-30T10:00:00Z", std::nullopt},   // February 30
      {"2023-02-29T10:00:00Z", std::nullopt},   // not a leap year
      {"2021-06-01T24:00:00Z", std::nullopt},
      {"2021-06-01T10:60:00Z", std::nullopt},
      {"2021-06-01T10:00:00+2:00", std::nullopt},
      {"2021-06-01T10:00:00+24:00", std::nullopt},
      {"2021-06-01T10:00:00.Z", std::nullopt},
      {"2021-06-01T10:00:00Zjunk", std::nullopt},
      {"2021-06-01", std::nullopt},
      {"", std::nullopt},
  };
  // The text is added to the message because a failing row would otherwise not be identified.
  for (const Case& c : cases) EXPECT_EQ(parse_iso8601_seconds(c.text), c.seconds) << c.text;
}

// Five spellings of the same instant, one with white space around it, must load as equal times.
// The point from 1969 is written last but expected first, which also checks that negative times
// sort before positive ones.
TEST_F(GpxTrackTest, PointTimesAreUtcWholeSeconds) {
  std::string points;
  for (const char* time : {"2021-06-01T12:00:00+02:00", "2021-06-01T10:00:00Z",
                           "2021-06-01T10:00:00", "2021-06-01T10:00:00.900Z",
                           "  2021-06-01T10:00:00Z\n "}) {
    points += point("47", "8", time);
  }
  points += point("1", "2", "1969-12-31T23:59:59Z");
  auto loaded = load_gpx_track(write(gpx(track({points}))));
  ASSERT_EQ(loaded.size(), 6u);
  EXPECT_EQ(loaded[0], (TrackPoint{-1, 1, 2}));
  for (size_t i = 1; i < loaded.size(); ++i) EXPECT_EQ(loaded[i].time, k2021June1At10Utc);
}

// Each document must fail with exactly the given reason and position. Errors in an attribute point
// at the start of the tag: the trk and trkseg tags take 13 characters, so the trkpt tag is at
// column 14. A bad time is only found at its closing tag: 13 + 24 for the trkpt tag + 6 for the
// time tag + 20 for the text puts that at column 64.
TEST_F(GpxTrackTest, Rejections) {
  struct Case {
    std::string content;
    std::string reason;
  };
  const std::string good = track({point("47", "8", "2021-06-01T10:00:00Z")});
  // The reader's own checks come first, then the cases where Expat finds the fault itself, apart
  // from the document type case, which the reader refuses before the entity is used.
  const Case cases[] = {
      {gpx(good, "xmlns=\"http://www.topografix.com/GPX/1/1\""),
       "the gpx element has no version at line 2, column 1"},
      {gpx(good, "version=\"2.0\""), "unsupported GPX version \"2.0\" at line 2, column 1"},
      {gpx(track({point("47", "8", "2021-06-01 10:00:00Z")})),
       "time \"2021-06-01 10:00:00Z\" is not an ISO 8601 date-time at line 3, column 64"},
      {gpx(track({point("47", "8", "2021-02-30T10:00:00Z")})),
       "time \"2021-02-30T10:00:00Z\" is not an ISO 8601 date-time at line 3, column 64"},
      {gpx(track({point("91", "8", "2021-06-01T10:00:00Z")})),
       "latitude 91 is outside -90 to 90 at line 3, column 14"},
      {gpx(track({point("47", "180", "2021-06-01T10:00:00Z")})),
       "longitude 180 is outside -180 to 180 at line 3, column 14"},
      {gpx(track({point("north", "8", "2021-06-01T10:00:00Z")})),
       "lat \"north\" is not a number at line 3, column 14"},
      {gpx(track({"<trkpt lat=\"1\"><time>2021-06-01T10:00:00Z</time></trkpt>"})),
       "a track point has no lon at line 3, column 14"},
      {"<kml version=\"1.1\"/>", "the root element is not gpx at line 1, column 1"},
      {gpx(good) + "<gpx/>", "junk after document element at line 6, column 1"},
      {"<?xml version=\"1.0\"?>\n<!DOCTYPE gpx [<!ENTITY x \"y\">]>\n<gpx version=\"1.1\">&x;</gpx>",
       "document type declarations are not allowed at line 2, column 15"},
      {gpx("<trk><trkseg>"), "mismatched tag at line 3, column 16"},
      {"<gpx version=\"1.1\"><trk>", "no element found at line 1, column 25"},
  };
  for (const Case& c : cases) {
    std::string path = write(c.content);
    EXPECT_EQ(error_message([&] { load_gpx_track(path); }), "couldn't parse " + path + ": " + c.reason)
        << c.content;
  }
}

// Both poles and -180 are inside the ranges, while 180 is refused in Rejections, so the eastern
// edge is tested just below it. The document also covers version 1.0 with its own namespace.
TEST_F(GpxTrackTest, EdgesOfTheCoordinateRangesLoad) {
  auto loaded = load_gpx_track(write(gpx(track({point("-90", "-180", "2021-06-01T10:00:00Z") +
                                                point("90", "179.999999", "2021-06-01T10:00:01Z")}),
                                         "version=\"1.0\" xmlns=\"http://www.topografix.com/GPX/1/0\"")));
  EXPECT_EQ(loaded, (std::vector<TrackPoint>{{k2021June1At10Utc, -90, -180},
                                             {k2021June1At10Utc + 1, 90, 179.999999}}));
}

// A missing file fails on opening, the other two on parsing. The empty file gets its message from
// the final empty block, as there is no text for Expat to object to earlier.
TEST_F(GpxTrackTest, MissingAndForeignFiles) {
  std::string missing = (dir_ / "nowhere.gpx").string();
  EXPECT_EQ(error_message([&] { load_gpx_track(missing); }),
            "couldn't open " + missing + ": the file is gone");
  std::string text = write("just some notes\n", "notes.txt");
  EXPECT_EQ(error_message([&] { load_gpx_track(text); }),
            "couldn't parse " + text + ": syntax error at line 1, column 1");
  std::string empty = write("", "empty.gpx");
  EXPECT_EQ(error_message([&] { load_gpx_track(empty); }),
            "couldn't parse " + empty + ": no element found at line 1, column 1");
}

// Latitudes serve as labels for the points. Those labelled 2, 4 and 5 share 10:00:20 and must keep
// document order, even across two tracks. Whatever must be ignored carries latitude 9 or a time in
// the year 2000, so taking it by mistake would add a 9 or move a point to the front.
TEST_F(GpxTrackTest, SortsStablyAcrossSegmentsAndTracks) {
  std::string body =
      track({point("3", "0", "2021-06-01T10:00:30Z") + point("1", "0", "2021-06-01T10:00:10Z"),
             point("2", "0", "2021-06-01T10:00:20Z") + point("4", "0", "2021-06-01T10:00:20Z")}) +
      "<rte><rtept lat=\"9\" lon=\"9\"><time>2000-01-01T00:00:00Z</time></rtept></rte>" +
      "<wpt lat=\"9\" lon=\"9\"><time>2000-01-01T00:00:00Z</time></wpt>" +
      track({point("5", "0", "2021-06-01T10:00:20Z") + point("9", "9", "") +
             "<trkpt lat=\"6\" lon=\"0\"><extensions><time>2000-01-01T00:00:00Z</time>"
             "</extensions><time>2021-06-01T10:00:40Z</time></trkpt>" +
             "<other:trkpt xmlns:other=\"urn:other\" lat=\"9\" lon=\"9\"><time>2000-01-01T00:00:00Z"
             "</time></other:trkpt>"});
  auto loaded = load_gpx_track(write(gpx(body)));
  std::vector<double> lats;
  for (const auto& p : loaded) lats.push_back(p.lat);
  EXPECT_EQ(lats, (std::vector<double>{1, 2, 4, 5, 3, 6}));
}

// Routes, waypoints, untimed points and an empty body each give an empty list without an error.
TEST_F(GpxTrackTest, DocumentsWithoutTimedTrackPointsAreEmpty) {
  for (const std::string& body :
       {std::string("<rte><rtept lat=\"1\" lon=\"2\"><time>2021-06-01T10:00:00Z</time></rtept></rte>"),
        std::string("<wpt lat=\"1\" lon=\"2\"><time>2021-06-01T10:00:00Z</time></wpt>"),
        track({point("1", "2", "")}), std::string()}) {
    EXPECT_TRUE(load_gpx_track(write(gpx(body))).empty()) << body;
  }
  // No namespace at all reads like the GPX namespace.
  EXPECT_EQ(load_gpx_track(write(gpx(track({point("1", "2", "1970-01-01T00:00:05Z")}),
                                     "version=\"1.1\""))),
            (std::vector<TrackPoint>{{5, 1, 2}}));
}

TEST_F(GpxTrackTest, TimesStraddlingReadBoundaries) {
  // The time text of the one point crosses the 8 KiB read boundary at every character.
  const std::string head = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\"><trk><trkseg>";
  const std::string before_time = "<trkpt lat=\"1\" lon=\"2\"><time>";
  const std::string time = " 2021-06-01T10:00:00.25Z ";
  for (size_t cut = 0; cut <= time.size(); ++cut) {
    // The 7 is the length of the comment's opening and closing marks. The padding puts the
    // character at index cut of the time text at byte 8192, the first byte of the second read; cut
    // == time.size() leaves the whole text in the first.
    size_t pad = 8192 - head.size() - before_time.size() - cut - 7;
    std::string content = head + "<!--" + std::string(pad, 'x') + "-->" + before_time + time +
                          "</time></trkpt></trkseg></trk></gpx>";
    // Guards the arithmetic above: with a wrong pad the test could pass without ever splitting the
    // text. The 8192 repeats kReadSize from the loader, so a larger read size there has to be
    // followed here.
    ASSERT_EQ(content.find(time) + cut, 8192u);
    auto loaded = load_gpx_track(write(content));
    ASSERT_EQ(loaded.size(), 1u) << cut;
    // The spaces and the fraction must vanish at each cut, which fails if a piece of the text is
    // lost or handled on its own.
    EXPECT_EQ(loaded[0], (TrackPoint{k2021June1At10Utc, 1, 2})) << cut;
  }
}

TEST_F(GpxTrackTest, LatinOneTrackStoredNewestFirst) {
  auto loaded = load_gpx_track((testing::fixtures_dir() / "Geotag.gpx").string());
  ASSERT_EQ(loaded.size(), 9u);
  EXPECT_EQ(loaded.front(), (TrackPoint{1053796144, 43.642824, -116.061502}));
  EXPECT_EQ(loaded.back(), (TrackPoint{1053796205, 43.641000, -116.062231}));
  // Strictly rising, so this also states that no two points of the fixture share a second.
  for (size_t i = 1; i < loaded.size(); ++i) EXPECT_LT(loaded[i - 1].time, loaded[i].time);
}

}  // namespace
}  // namespace phorvex
