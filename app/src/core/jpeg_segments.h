// The marker segments of a JPEG stream that come before its image data.
// Pure functions; thread-safe.
#pragma once

#include <string_view>
#include <vector>

namespace phorvex {

struct JpegSegment {
  unsigned char marker;
  std::string_view data;  // what the stream holds of it, cut short where the stream ends first
  bool whole;
};

// The segments of `jpeg` before its image data, in order; none when it doesn't start like a JPEG.
// The walk ends at the start of a scan or the end of the image, at a byte that starts no segment,
// or with a segment whose length runs past the end (given with `whole` false). Fill bytes between
// segments are skipped.
std::vector<JpegSegment> jpeg_segments(std::string_view jpeg);

}  // namespace phorvex
