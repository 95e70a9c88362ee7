// Whole metadata dumps for tests of writes: `exiftool -a -G1 -s` of a file, line by line, so a
// test can require that a write changed exactly the tags it was asked to and nothing else.
// Left out are the lines any write changes: the file system's own lines ([System]: name, size,
// dates, permissions), the XMP toolkit that last wrote the packet, and layout pointers (tags
// named ...Offset or ...ImageStart, positions inside the file that move when a block grows).
// Test-only; runs the bundled ExifTool as a child process.
#pragma once

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/src/exiftool/exiftool_command.h"

namespace phorvex::testing {

// The tag name of a dump line ("[XMP-xmp]       Rating     : 3" gives "Rating").
inline std::string dump_tag(const std::string& line) {
  std::istringstream words(line);
  std::string group, tag;
  words >> group >> tag;
  return tag;
}

inline std::vector<std::string> metadata_dump(const std::filesystem::path& file) {
  ProcessOutput out = exiftool_read_command().arg("-a").arg("-G1").arg("-s").arg(file.string()).output();
  std::vector<std::string> lines;
  std::istringstream text(out.stdout_bytes);
  std::string line;
  while (std::getline(text, line)) {
    if (line.starts_with("[System]") || line.starts_with("[XMP-x]")) continue;
    const std::string tag = dump_tag(line);
    if (tag.ends_with("Offset") || tag.ends_with("ImageStart")) continue;
    lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The lines only in `before` ("- " first) and only in `after` ("+ " first).
inline std::vector<std::string> dump_changes(const std::vector<std::string>& before,
                                             const std::vector<std::string>& after) {
  std::vector<std::string> gone, added, changes;
  std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(gone));
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
  for (const std::string& line : gone) changes.push_back("- " + line);
  for (const std::string& line : added) changes.push_back("+ " + line);
  return changes;
}

}  // namespace phorvex::testing
