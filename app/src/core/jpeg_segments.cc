/*
 * Walks from marker to marker by each segment's declared length, never searching the bytes
 * between. The returned data are views into the caller's bytes, which must outlive them.
 */
#include "app/src/core/jpeg_segments.h"

#include <cstddef>

namespace phorvex {

std::vector<JpegSegment> jpeg_segments(std::string_view jpeg) {
  std::vector<JpegSegment> segments;
  auto byte = [&](size_t i) { return static_cast<unsigned char>(jpeg[i]); };
  if (jpeg.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8) return segments;
  size_t pos = 2;
  while (pos + 4 <= jpeg.size() && byte(pos) == 0xFF) {
    const unsigned char marker = byte(pos + 1);
    if (marker == 0xFF) {  // a fill byte
      ++pos;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) break;  // the image data starts
    // The length is big-endian and counts its own two bytes: 00 06 means 4 data bytes, with the
    // next marker at pos + 8.
    const size_t length = (static_cast<size_t>(byte(pos + 2)) << 8) | byte(pos + 3);
    const bool whole = length >= 2 && pos + 2 + length <= jpeg.size();
    segments.push_back({marker, whole ? jpeg.substr(pos + 4, length - 2) : jpeg.substr(pos + 4), whole});
    if (!whole) break;
    pos += 2 + length;
  }
  return segments;
}

}  // namespace phorvex
