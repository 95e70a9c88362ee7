// Helpers shared by the benchmarks: wall-clock timing, and a private copy of the bundled ExifTool
// behind an "exiftool" first on the search path that counts its starts.
// Header-only; benchmarks are single-threaded programs.
#pragma once

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace phorvex::bench {

inline double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline size_t count_lines(const std::filesystem::path& file) {
  std::ifstream in(file);
  size_t n = 0;
  for (std::string line; std::getline(in, line);) ++n;
  return n;
}

// Copies `resource_dir` (the bundled ExifTool) into `root`, so that a rebuild meanwhile can't
// disturb the runs, and puts a counting "exiftool" first on PATH for the process's lifetime.
class CountingExifTool {
 public:
  CountingExifTool(const std::filesystem::path& root, const std::filesystem::path& resource_dir)
      : log_(root / "runs.log") {
    namespace fs = std::filesystem;
    fs::copy(resource_dir, root / "exiftool", fs::copy_options::recursive);
    script_ = root / "exiftool" / "exiftool";
    fs::create_directories(root / "bin");
    std::ofstream(root / "bin" / "exiftool") << "#!/bin/sh\necho run >> '" << log_.string() << "'\n"
                                             << "exec /usr/bin/perl '" << script_.string() << "' \"$@\"\n";
    fs::permissions(root / "bin" / "exiftool", fs::perms::owner_all);
    setenv("PATH", ((root / "bin").string() + ":" + getenv("PATH")).c_str(), 1);
  }

  // The script itself, for reference runs that are not counted.
  const std::filesystem::path& script() const { return script_; }
  void reset_count() { std::filesystem::remove(log_); }
  size_t count() const { return count_lines(log_); }

 private:
  std::filesystem::path log_;
  std::filesystem::path script_;
};

}  // namespace phorvex::bench
