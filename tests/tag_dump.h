// Test helper: a file's whole tag dump as `exiftool -a -G1 -s` prints it, one "[Group] Tag: value"
// line per tag, without the lines that change with any write (the file system's dates, size and
// permissions, and ExifTool's version). Tests of writes compare whole dumps before and after, so
// a write that touches more than it was asked to fails.
// Test-only; blocking.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "app/src/exiftool/exiftool_command.h"

namespace phorvex::testing {

// "[Group] Tag" -> value.
using TagDump = std::map<std::string, std::string>;

inline TagDump tag_dump(const std::filesystem::path& file) {
  ProcessOutput out = exiftool_command_inner().arg("-a").arg("-G1").arg("-s").arg(file.string()).output();
  TagDump dump;
  size_t start = 0;
  const std::string& text = out.stdout_bytes;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    const size_t colon = line.find(" : ");
    if (colon == std::string::npos) continue;
    // "[Group]   Tag   " -> "[Group] Tag"
    const size_t group_end = line.find(']');
    if (group_end == std::string::npos || group_end > colon) continue;
    std::string tag = line.substr(group_end + 1, colon - group_end - 1);
    tag.erase(0, tag.find_first_not_of(' '));
    tag.erase(tag.find_last_not_of(' ') + 1);
    const std::string key = line.substr(0, group_end + 1) + " " + tag;
    const std::string value = line.substr(colon + 3);
    if (key.starts_with("[System]") || key == "[ExifTool] ExifToolVersion") continue;
    // Tags given twice in one group keep every value, in order.
    std::string unique = key;
    for (int n = 2; dump.count(unique); ++n) unique = key + " #" + std::to_string(n);
    dump[unique] = value;
  }
  return dump;
}

}  // namespace phorvex::testing
