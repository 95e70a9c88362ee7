/*
 * Turns the kernel's mount list into plain paths and picks the one that holds a given path.
 * Reading and parsing are separate, so the parser also works on text from elsewhere. The lookup
 * takes the parsed list as an argument and keeps no state, so a caller decides how fresh the list
 * is.
 */
#include "app/platform/mount_table.h"

#include <fstream>
#include <sstream>

namespace phorvex {

namespace {

// The kernel writes a blank, a tab, a line break and a backslash in a path as "\" and three
// octal digits.
std::string unescape_octal(std::string_view field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // All three digits must lie inside the field; a shorter or non-octal sequence is copied as it
    // stands.
    if (field[i] == '\\' && i + 3 < field.size()) {
      std::string_view digits = field.substr(i + 1, 3);
      bool octal = true;
      for (char c : digits) octal = octal && c >= '0' && c <= '7';
      if (octal) {
        // For "\134" this is 1*64 + 3*8 + 4 = 92, the backslash.
        out += static_cast<char>(((digits[0] - '0') << 6) | ((digits[1] - '0') << 3) | (digits[2] - '0'));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

// Whether `path` is `top` or lies below it, comparing whole components. Both are absolute.
bool covers(std::string_view top, std::string_view path) {
  while (top.size() > 1 && top.back() == '/') top.remove_suffix(1);
  // The root keeps its slash, so the boundary check below would fail for it: in "/home" the
  // character at index 1 is 'h'.
  if (top == "/") return !path.empty() && path.front() == '/';
  if (path.substr(0, top.size()) != top) return false;
  return path.size() == top.size() || path[top.size()] == '/';
}

}  // namespace

std::vector<std::string> parse_mount_points(std::string_view mountinfo) {
  std::vector<std::string> points;
  while (!mountinfo.empty()) {
    size_t end = mountinfo.find('\n');
    std::string_view line = mountinfo.substr(0, end);
    mountinfo = end == std::string_view::npos ? std::string_view() : mountinfo.substr(end + 1);
    // id, parent id, major:minor, root, mount point, ...
    size_t start = 0;
    std::string_view field;
    // On a line with fewer than five fields, `start` reaches the end and `field` comes out empty,
    // which the check after the loop drops.
    for (int n = 0; n < 5; ++n) {
      while (start < line.size() && line[start] == ' ') ++start;
      size_t stop = line.find(' ', start);
      if (stop == std::string_view::npos) stop = line.size();
      field = line.substr(start, stop - start);
      start = stop;
    }
    if (!field.empty() && field.front() == '/') points.push_back(unescape_octal(field));
  }
  return points;
}

std::optional<std::vector<std::string>> read_mount_points() {
  std::ifstream in("/proc/self/mountinfo");
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return parse_mount_points(text.str());
}

std::string mount_top_directory(std::string_view real_path,
                                const std::vector<std::string>& mount_points) {
  std::string_view best = "/";
  for (const std::string& point : mount_points) {
    // Mount points covering the same path are nested, so the longest is the innermost, whatever
    // the order of the list.
    if (covers(point, real_path) && point.size() > best.size()) best = point;
  }
  std::string top(best);
  while (top.size() > 1 && top.back() == '/') top.pop_back();
  return top;
}

}  // namespace phorvex
