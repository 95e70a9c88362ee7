/*
 * Turns numbers, names and dates into panel text through std::to_chars and integer conversion,
 * neither of which consults the locale. number and shutter round first and share one rule for
 * dropping the decimal point, while file_size uses fixed decimals. camera and date_text work on
 * space-separated parts and give none when their input is absent.
 */
#include "quicklook/format.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace phorvex::preview::format {
namespace {

// A double holds 2^63 exactly but not the largest int64_t, which is one less; hence the strict
// comparison at the upper end.
constexpr double kInt64Limit = 9223372036854775808.0;  // 2^63

std::string shortest(double value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return "";
  return std::string(buffer, end);
}

// Integral values inside the signed 64-bit range as plain integers, others in shortest form.
std::string integral_or_shortest(double value) {
  // The range is tested before the cast, which is undefined for a double that int64_t can't hold.
  // Negative zero passes and comes out as "0".
  if (std::isfinite(value) && value == std::trunc(value) && value >= -kInt64Limit &&
      value < kInt64Limit) {
    return std::to_string(static_cast<int64_t>(value));
  }
  return shortest(value);
}

std::string trim_blanks(const std::optional<std::string>& text) {
  if (!text) return "";
  size_t first = text->find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  size_t last = text->find_last_not_of(" \t");
  return text->substr(first, last - first + 1);
}

std::string ascii_lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Empty parts between spaces are dropped. The last part allowed takes the rest unsplit: "a b c"
// with at_most 2 gives "a" and "b c".
std::vector<std::string> split_on_space(const std::string& text, size_t at_most) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= text.size() && parts.size() < at_most) {
    size_t space = text.find(' ', start);
    if (parts.size() + 1 == at_most || space == std::string::npos) space = text.size();
    std::string part = text.substr(start, space - start);
    if (!part.empty()) parts.push_back(part);
    start = space + 1;
  }
  return parts;
}

}  // namespace

std::string number(double value, int decimals) {
  double scale = std::pow(10.0, decimals);
  // With one decimal, 2.84 becomes 28.4, 28 and then 2.8; 7.96 becomes 79.6, 80 and then 8,
  // written without a point.
  double rounded = std::round(value * scale) / scale;
  return integral_or_shortest(rounded);
}

std::optional<std::string> camera(const InspectedFile& file) {
  std::string make = trim_blanks(file.make);
  std::string model = trim_blanks(file.model);
  if (make.empty() && model.empty()) return std::nullopt;
  if (make.empty()) return model;
  if (model.empty()) return make;
  std::vector<std::string> words = split_on_space(make, SIZE_MAX);
  std::string first = words.empty() ? "" : ascii_lower(words.front());
  // Make "Acme Corp" with model "ACME X1" gives "ACME X1", so the name isn't said twice.
  if (ascii_lower(model).starts_with(first)) return model;
  return make + " " + model;
}

std::optional<std::string> date_text(const std::optional<std::string>& date_taken) {
  if (!date_taken) return std::nullopt;
  std::vector<std::string> parts = split_on_space(*date_taken, 2);
  if (parts.empty()) return *date_taken;
  std::string day = parts[0];
  // Only the day's colons change; those of the time stay.
  for (char& c : day) {
    if (c == ':') c = '-';
  }
  if (parts.size() == 1) return day;
  return day + " " + parts[1];
}

std::optional<std::string> shutter(double seconds) {
  if (seconds >= 1) return number(seconds) + "s";
  // NaN fails the comparison above and so gets here.
  if (seconds == 0 || std::isnan(seconds)) return std::nullopt;
  // 0.004 gives 250 and "1/250s"; 0.3 gives 3.33, rounded to "1/3s".
  return "1/" + integral_or_shortest(std::round(1.0 / seconds)) + "s";
}

std::string fixed(double value, int decimals) {
  char buffer[512];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                                 decimals);
  // A double has at most 309 digits before the point, so the buffer runs out only for a very large
  // number of decimals.
  if (ec != std::errc()) return shortest(value);
  return std::string(buffer, end);
}

std::string file_size(uint64_t bytes) {
  double size = static_cast<double>(bytes);
  if (bytes < 1000) return std::to_string(bytes) + " B";
  if (bytes < 1000000) return fixed(size / 1e3, 1) + " KB";
  if (bytes < 1000000000) return fixed(size / 1e6, 1) + " MB";
  return fixed(size / 1e9, 2) + " GB";
}

}  // namespace phorvex::preview::format
