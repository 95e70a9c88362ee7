/*
 * A cursor, pos, runs once over the text. Each helper checks the piece at pos and moves past it
 * only on success, so the parser is a chain of short-circuited steps that gives nullopt at the
 * first mismatch. Once the fields are read they are range-checked, a fraction is skipped, and a
 * zone becomes a signed offset that is taken off the wall-clock seconds.
 */
#include "app/src/gpx_track/iso_time.h"

#include "app/src/exiftool/exif_datetime.h"

namespace phorvex {
namespace {

// Reads exactly `width` digits at `pos`, advancing it.
bool read_digits(std::string_view text, size_t& pos, int width, int& value) {
  // With the whole width checked here, the loop can index without further tests. On a later
  // failure value may hold a partial number, so callers use it only when the result is true.
  if (pos + width > text.size()) return false;
  value = 0;
  for (int i = 0; i < width; ++i) {
    char c = text[pos + i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  pos += width;
  return true;
}

bool expect(std::string_view text, size_t& pos, char c) {
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

}  // namespace

std::optional<int64_t> parse_iso8601_seconds(std::string_view text) {
  NaiveDateTime dt;
  size_t pos = 0;
  if (!read_digits(text, pos, 4, dt.year) || !expect(text, pos, '-') ||
      !read_digits(text, pos, 2, dt.month) || !expect(text, pos, '-') ||
      !read_digits(text, pos, 2, dt.day) || !expect(text, pos, 'T') ||
      !read_digits(text, pos, 2, dt.hour) || !expect(text, pos, ':') ||
      !read_digits(text, pos, 2, dt.minute) || !expect(text, pos, ':') ||
      !read_digits(text, pos, 2, dt.second)) {
    return std::nullopt;
  }
  // The month is tested before the day because days_in_month is then asked only about months 1 to
  // 12. A leap second (":60") is refused.
  if (dt.month < 1 || dt.month > 12 || dt.day < 1 || dt.day > days_in_month(dt.year, dt.month) ||
      dt.hour > 23 || dt.minute > 59 || dt.second > 59) {
    return std::nullopt;
  }
  if (pos < text.size() && (text[pos] == '.' || text[pos] == ',')) {
    size_t digits_start = ++pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
    // A separator needs at least one digit after it: "10:00:00.Z" gives nothing.
    if (pos == digits_start) return std::nullopt;
  }
  int64_t offset_seconds = 0;
  if (pos < text.size()) {
    char sign = text[pos++];
    if (sign == 'Z') {
      if (pos != text.size()) return std::nullopt;
    } else if (sign == '+' || sign == '-') {
      int hours = 0, minutes = 0;
      if (!read_digits(text, pos, 2, hours)) return std::nullopt;
      if (pos < text.size() && text[pos] == ':') ++pos;
      if (!read_digits(text, pos, 2, minutes) || pos != text.size()) return std::nullopt;
      if (hours > 23 || minutes > 59) return std::nullopt;
      // A zone ahead of UTC has to be subtracted: "10:00:00+02:00" has offset 7200 and becomes
      // 08:00:00 UTC.
      offset_seconds = (hours * 3600 + minutes * 60) * (sign == '-' ? -1 : 1);
    } else {
      return std::nullopt;
    }
  }
  return dt.seconds_since_epoch() - offset_seconds;
}

}  // namespace phorvex
