// ExifTool's and exiv2's readings of chosen tags of a file, for tests that check what a write left
// in every copy of a field. Test-only; runs the bundled ExifTool and exiv2 as child processes.
#pragma once

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "app/platform/process_runner.h"
#include "app/src/exiftool/exiftool_command.h"

namespace phorvex::testing {

using Readings = std::map<std::string, std::string>;
inline constexpr const char* kAbsent = "<absent>";

// ExifTool's reading of `file`: each asked "Group:Tag" with its value (list items joined with
// ", "), or kAbsent. `cmd` is the command to read with (the plain one unless given).
inline Readings exiftool_reads(const std::filesystem::path& file, const Readings& wanted,
                               ExifToolCommand cmd = exiftool_read_command()) {
  Readings got;
  if (wanted.empty()) return got;
  cmd.arg("-j").arg("-G1").arg("-a");
  for (const auto& [tag, value] : wanted) cmd.arg("-" + tag);
  ProcessOutput out = cmd.arg(file.string()).output();
  const nlohmann::json record = nlohmann::json::parse(out.stdout_bytes).at(0);
  for (const auto& [tag, value] : wanted) {
    if (!record.contains(tag)) {
      got[tag] = kAbsent;
    } else if (record[tag].is_array()) {
      std::string joined;
      for (const auto& item : record[tag]) {
        joined += (joined.empty() ? "" : ", ") + (item.is_string() ? item.get<std::string>() : item.dump());
      }
      got[tag] = joined;
    } else {
      got[tag] = record[tag].is_string() ? record[tag].get<std::string>() : record[tag].dump();
    }
  }
  return got;
}

// exiv2's reading of `file`: each asked key with its value (repeated keys joined with ", ", a
// language alternative without its language), or kAbsent.
inline Readings exiv2_reads(const std::filesystem::path& file, const Readings& wanted) {
  Readings got;
  if (wanted.empty()) return got;
  std::map<std::string, std::string> all;
  std::istringstream lines(run_process("exiv2", {"-q", "-pa", file.string()}).stdout_bytes);
  std::string line, last;
  while (std::getline(lines, line)) {
    if (!line.starts_with("Exif.") && !line.starts_with("Iptc.") && !line.starts_with("Xmp.")) {
      if (!last.empty()) all[last] += "\n" + line;  // a value with line breaks goes on
      continue;
    }
    std::istringstream words(line);
    std::string key, type, count;
    words >> key >> type >> count;
    std::string value;
    std::getline(words, value);
    value = value.substr(std::min(value.find_first_not_of(' '), value.size()));
    if (value.starts_with("lang=\"x-default\" ")) value = value.substr(17);
    all[key] += (all.count(key) && !all[key].empty() ? ", " : "") + value;
    last = key;
  }
  for (const auto& [key, value] : wanted) got[key] = all.count(key) ? all[key] : kAbsent;
  return got;
}

}  // namespace phorvex::testing
