/*
 * Builds small JPEG streams by hand, walks them and compares a one-line text of the segments
 * found, so that order, data and truncation are checked together.
 */
#include "app/src/core/jpeg_segments.h"

#include <gtest/gtest.h>

#include <string>

namespace phorvex {
namespace {

std::string segment(char marker, const std::string& data) {
  // The length field includes itself: "Exif" gives 6, stored as 00 06.
  const size_t length = data.size() + 2;
  return std::string{'\xFF', marker, static_cast<char>(length >> 8), static_cast<char>(length & 0xFF)} + data;
}

// Each walk as "marker:data" (with "+" for a segment cut short), joined by spaces.
std::string walked(const std::string& jpeg) {
  std::string out;
  for (const JpegSegment& s : jpeg_segments(jpeg)) {
    if (!out.empty()) out += ' ';
    // to_string takes the marker as a number, so 0xE1 prints as 225 and 0xFE as 254.
    out += std::to_string(s.marker) + ":" + std::string(s.data) + (s.whole ? "" : "+");
  }
  return out;
}

TEST(JpegSegmentsTest, WalkTheSegmentsBeforeTheImageData) {
  const std::string soi("\xFF\xD8", 2);
  const std::string app1 = segment('\xE1', "Exif"), com = segment('\xFE', "hi");
  const std::string scan = segment('\xDA', "scan") + "image data";
  // Literals holding a zero byte pass their size, or the string would end there. A length of 9
  // promises 7 data bytes where only "cut" follows, hence the "+"; a length of 1 can't cover its
  // own field, so that segment is cut short with no data.
  struct Case {
    const char* name;
    std::string jpeg;
    std::string expected;
  } cases[] = {
      {"segments up to the scan", soi + app1 + com + scan + segment('\xFE', "after"), "225:Exif 254:hi"},
      {"fill bytes between segments", soi + "\xFF\xFF" + app1 + "\xFF" + com + scan, "225:Exif 254:hi"},
      {"a length past the end", soi + app1 + std::string("\xFF\xFE\x00\x09", 4) + "cut", "225:Exif 254:cut+"},
      {"a length under two", soi + std::string("\xFF\xE1\x00\x01", 4), "225:+"},
      {"a byte that starts no segment", soi + app1 + "x" + com, "225:Exif"},
      {"the end of the image", soi + std::string("\xFF\xD9", 2) + app1, ""},
      {"no JPEG", "GIF89a" + app1, ""},
      {"empty", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(walked(c.jpeg), c.expected) << c.name;
}

}  // namespace
}  // namespace phorvex
