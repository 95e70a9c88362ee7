/*
 * Shifts dates by turning them into seconds since the epoch, adding, and turning them back; the
 * text version wraps this with parsing and formatting, and answers nullopt for bad text as for an
 * unreachable date.
 */
#include "app/src/editing/date_shift.h"

namespace phorvex {

std::optional<NaiveDateTime> shift_date_time(const NaiveDateTime& value, int64_t delta_seconds) {
  static const int64_t kEarliest = NaiveDateTime{0, 1, 1, 0, 0, 0}.seconds_since_epoch();
  static const int64_t kLatest = NaiveDateTime{9999, 12, 31, 23, 59, 59}.seconds_since_epoch();
  int64_t moved = 0;
  // Checked before the range test, since signed overflow is undefined and a wrapped sum could land
  // back inside the range.
  if (__builtin_add_overflow(value.seconds_since_epoch(), delta_seconds, &moved)) {
    return std::nullopt;
  }
  if (moved < kEarliest || moved > kLatest) return std::nullopt;
  return NaiveDateTime::from_seconds_since_epoch(moved);
}

std::optional<std::string> shifted_date_text(std::string_view date_taken, int64_t delta_seconds) {
  std::optional<NaiveDateTime> shifted;
  try {
    shifted = shift_date_time(parse_exif_datetime(date_taken), delta_seconds);
  } catch (const DateParseError&) {
    return std::nullopt;
  }
  if (!shifted) return std::nullopt;
  return shifted->exif_text();
}

}  // namespace phorvex
