/*
 * Converts between the fixed metadata date text, its calendar parts and a count of seconds.
 * Parsing walks the text once with a shared position that each helper moves forward, then checks
 * the ranges, so a wrong shape is reported before an impossible date. The conversions to and from
 * seconds use the proleptic Gregorian calendar of std::chrono and ignore time zones. They expect
 * parts that are already valid, as parse_exif_datetime returns them.
 */
#include "app/src/exiftool/exif_datetime.h"

#include <chrono>
#include <cstdio>

namespace phorvex {

namespace {

// Reads exactly `width` ASCII digits at `pos`.
int read_digits(std::string_view text, size_t& pos, int width) {
  // Signs and blanks are refused because each position must hold a digit. Text that ends early
  // gets its own message, and the length is tested first since indexing a string_view isn't
  // checked.
  int value = 0;
  for (int i = 0; i < width; ++i, ++pos) {
    if (pos >= text.size()) throw DateParseError("premature end of input");
    char c = text[pos];
    if (c < '0' || c > '9') throw DateParseError("input contains invalid characters");
    value = value * 10 + (c - '0');
  }
  return value;
}

void expect(std::string_view text, size_t& pos, char c) {
  if (pos >= text.size()) throw DateParseError("premature end of input");
  if (text[pos] != c) throw DateParseError("input contains invalid characters");
  ++pos;
}

// Both bounds are allowed values.
void check_range(int value, int lo, int hi) {
  if (value < lo || value > hi) throw DateParseError("input is out of range");
}

}  // namespace

// Century years are leap years only when divisible by 400: 2000 is one, 1900 is not.
bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must already be 1 to 12, since it indexes the table directly.
int days_in_month(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && is_leap_year(year)) return 29;
  return kDays[month - 1];
}

NaiveDateTime parse_exif_datetime(std::string_view text) {
  size_t pos = 0;
  NaiveDateTime t;
  t.year = read_digits(text, pos, 4);
  expect(text, pos, ':');
  t.month = read_digits(text, pos, 2);
  expect(text, pos, ':');
  t.day = read_digits(text, pos, 2);
  expect(text, pos, ' ');
  t.hour = read_digits(text, pos, 2);
  expect(text, pos, ':');
  t.minute = read_digits(text, pos, 2);
  expect(text, pos, ':');
  t.second = read_digits(text, pos, 2);
  if (pos != text.size()) throw DateParseError("trailing input");
  // The month has to be checked before the day: days_in_month would read outside its table for
  // month 0 or 13.
  check_range(t.month, 1, 12);
  check_range(t.day, 1, days_in_month(t.year, t.month));
  check_range(t.hour, 0, 23);
  check_range(t.minute, 0, 59);
  check_range(t.second, 0, 59);
  return t;
}

int64_t NaiveDateTime::seconds_since_epoch() const {
  using namespace std::chrono;
  sys_days d{std::chrono::year(year) / std::chrono::month(static_cast<unsigned>(month)) /
             std::chrono::day(static_cast<unsigned>(day))};
  // Widened to 64 bits before multiplying, because day counts times 86400 soon exceed 32 bits. For
  // 2024:02:29 13:14:15 this is 19782 * 86400 + 47655 = 1709212455.
  return static_cast<int64_t>(d.time_since_epoch().count()) * 86400 + hour * 3600 + minute * 60 +
         second;
}

NaiveDateTime NaiveDateTime::from_seconds_since_epoch(int64_t seconds) {
  using namespace std::chrono;
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  // Division rounds toward zero, so times before 1970 leave a negative rest, which is moved into
  // the previous day. For -1, days 0 and rest -1 become days -1 and rest 86399, that is 1969:12:31
  // 23:59:59.
  if (rest < 0) {
    rest += 86400;
    days -= 1;
  }
  year_month_day ymd{sys_days{std::chrono::days{days}}};
  NaiveDateTime t;
  t.year = static_cast<int>(ymd.year());
  t.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  t.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest % 3600 / 60);
  t.second = static_cast<int>(rest % 60);
  return t;
}

// Zero padding keeps the widths fixed, so valid parts with a year from 0 to 9999 give 19
// characters that parse_exif_datetime reads back.
std::string NaiveDateTime::exif_text() const {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d:%02d:%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
  return buf;
}

}  // namespace phorvex
