#include "app/src/inspector/natural_order.h"

#include <glib.h>

#include <filesystem>

#include "app/src/core/unicode_text.h"
#include "app/src/core/utf8.h"

namespace phorvex {

namespace {

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// The last path component as lossy text; empty when there is none.
std::string name_text(const std::string& path) {
  return lossy_utf8(std::filesystem::path(path).filename().string());
}

size_t char_length(std::string_view text, size_t pos) {
  const char* start = text.data() + pos;
  return static_cast<size_t>(g_utf8_next_char(start) - start);
}

int sign(int value) { return (value > 0) - (value < 0); }

// Compares two digit runs by value; equal values put the run with fewer leading zeros first.
int compare_digit_runs(std::string_view a, std::string_view b) {
  std::string_view x = a.substr(std::min(a.find_first_not_of('0'), a.size()));
  std::string_view y = b.substr(std::min(b.find_first_not_of('0'), b.size()));
  if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
  if (int order = x.compare(y)) return sign(order);
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return 0;
}

}  // namespace

std::string_view read_digit_run(std::string_view text, size_t pos) {
  size_t end = pos;
  while (end < text.size() && is_ascii_digit(text[end])) ++end;
  return text.substr(pos, end - pos);
}

int compare_natural(const std::string& a, const std::string& b) {
  const std::string left = name_text(a);
  const std::string right = name_text(b);
  size_t i = 0, j = 0;
  while (true) {
    if (j >= right.size()) return i >= left.size() ? 0 : 1;
    if (i >= left.size()) return -1;
    if (is_ascii_digit(left[i]) && is_ascii_digit(right[j])) {
      std::string_view x = read_digit_run(left, i);
      std::string_view y = read_digit_run(right, j);
      if (int order = compare_digit_runs(x, y)) return order;
      i += x.size();
      j += y.size();
      continue;
    }
    size_t x_len = char_length(left, i);
    size_t y_len = char_length(right, j);
    // UTF-8 byte order is code point order, so the lower-case sequences compare as bytes.
    std::string x = unicode_lower(std::string_view(left).substr(i, x_len));
    std::string y = unicode_lower(std::string_view(right).substr(j, y_len));
    if (int order = x.compare(y)) return sign(order);
    i += x_len;
    j += y_len;
  }
}

}  // namespace phorvex
