/*
 * Reads and writes metadata dates and moves them by seconds. A shift turns the date into seconds
 * counted from 1970, adds the change, and turns the days and the rest back into a date.
 * days_from_civil and civil_from_days are inverses sharing the same constants, so they must be
 * changed together. With no time zone, every day has exactly 86400 seconds.
 */
#include "app/src/editing/exif_date_time.h"

#include <cstdio>

namespace phorvex {

namespace {

constexpr int64_t kMinYear = 0;
constexpr int64_t kMaxYear = 9999;
constexpr int64_t kSecondsPerDay = 86400;

bool is_leap(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12, as it indexes the table.
int days_in_month(int64_t year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date (valid for the years handled here).
int64_t days_from_civil(int64_t y, int m, int d) {
  // Years are counted from March, which puts the leap day last. January and February thus belong
  // to the year before: 2024-02-29 is day 365, counted from 0, of the year begun in March 2023.
  y -= m <= 2;
  // Division rounds toward zero, so negative years are moved down first: January of year 0 becomes
  // year -1 and must fall in era -1.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 146097 is the number of days in 400 years, and 719468 the days from 0000-03-01 to 1970-01-01.
  return era * 146097 + doe - 719468;
}

CivilDateTime civil_from_days(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  CivilDateTime out;
  out.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  out.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // Undoes the March start: January and February go back to the following calendar year.
  out.year = yoe + era * 400 + (out.month <= 2);
  return out;
}

// Reads exactly `width` digits at `pos`.
bool read_digits(std::string_view text, size_t& pos, size_t width, int64_t& out) {
  if (pos + width > text.size()) return false;
  out = 0;
  for (size_t i = 0; i < width; ++i) {
    char c = text[pos + i];
    if (c < '0' || c > '9') return false;
    out = out * 10 + (c - '0');
  }
  // The position moves only after a full match.
  pos += width;
  return true;
}

bool expect(std::string_view text, size_t& pos, char c) {
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

}  // namespace

std::optional<CivilDateTime> parse_exif_date_time(std::string_view text) {
  size_t pos = 0;
  int64_t y, mo, d, h, mi, s;
  // The chain stops at the first mismatch, so each part is read where the last one ended; the
  // final test refuses text left over.
  if (!read_digits(text, pos, 4, y) || !expect(text, pos, ':') || !read_digits(text, pos, 2, mo) ||
      !expect(text, pos, ':') || !read_digits(text, pos, 2, d) || !expect(text, pos, ' ') ||
      !read_digits(text, pos, 2, h) || !expect(text, pos, ':') || !read_digits(text, pos, 2, mi) ||
      !expect(text, pos, ':') || !read_digits(text, pos, 2, s) || pos != text.size()) {
    return std::nullopt;
  }
  // The month is checked before days_in_month uses it.
  if (mo < 1 || mo > 12 || d < 1 || d > days_in_month(y, static_cast<int>(mo)) || h > 23 ||
      mi > 59 || s > 59) {
    return std::nullopt;
  }
  return CivilDateTime{y, static_cast<int>(mo), static_cast<int>(d), static_cast<int>(h),
                       static_cast<int>(mi), static_cast<int>(s)};
}

std::string format_exif_date_time(const CivilDateTime& v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04lld:%02d:%02d %02d:%02d:%02d", static_cast<long long>(v.year),
                v.month, v.day, v.hour, v.minute, v.second);
  return buf;
}

std::optional<CivilDateTime> shift_date_time(const CivilDateTime& value, int64_t delta_seconds) {
  const int64_t seconds_of_day = value.hour * 3600 + value.minute * 60 + value.second;
  const int64_t start = days_from_civil(value.year, value.month, value.day) * kSecondsPerDay +
                        seconds_of_day;
  int64_t moved = 0;
  // A change near the 64-bit limits would overflow the sum.
  if (__builtin_add_overflow(start, delta_seconds, &moved)) return std::nullopt;
  // Floor division, so instants before 1970 land on the right day.
  int64_t days = moved / kSecondsPerDay;
  // For moved = -1 this gives day 0 and rest -1, corrected below to day -1 and 86399: 1969:12:31
  // 23:59:59.
  int64_t rest = moved % kSecondsPerDay;
  if (rest < 0) {
    rest += kSecondsPerDay;
    days -= 1;
  }
  // Far outside the representable years: stop before the calendar conversion could overflow.
  if (days < days_from_civil(kMinYear, 1, 1) || days > days_from_civil(kMaxYear, 12, 31)) {
    return std::nullopt;
  }
  CivilDateTime out = civil_from_days(days);
  out.hour = static_cast<int>(rest / 3600);
  out.minute = static_cast<int>(rest / 60 % 60);
  out.second = static_cast<int>(rest % 60);
  return out;
}

}  // namespace phorvex
