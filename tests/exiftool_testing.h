// Test helpers for code that runs ExifTool: the bundled script as the tool, environment
// variables set for one test, and a logging "exiftool" placed first on the search path that
// records every argument list before running the bundled script.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/src/exiftool/exiftool_command.h"
#include "tests/test_support.h"

namespace phorvex::testing {

inline std::filesystem::path bundled_exiftool() {
  return binary_dir() / "resources" / "exiftool" / "exiftool";
}

// Makes the runner use the bundled script.
inline void use_bundled_exiftool() {
  BUNDLED_EXIFTOOL_PATH.reset_for_test();
  BUNDLED_EXIFTOOL_PATH.set(bundled_exiftool().string());
}

// Sets (or with `unset`, removes) one environment variable until the object goes away.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value, bool unset = false) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (unset) ::unsetenv(name); else ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had_) ::setenv(name_.c_str(), old_.c_str(), 1); else ::unsetenv(name_.c_str());
  }

 private:
  std::string name_, old_;
  bool had_ = false;
};

// An "exiftool" first on PATH that logs its arguments and then runs the bundled script. The
// bundled path is cleared so the runner starts "exiftool" from the search path.
class ExifToolArgLog {
 public:
  ExifToolArgLog()
      : path_env_("PATH", (dir_.path() / "bin").string() + ":" + current_path()) {
    std::filesystem::create_directories(dir_.path() / "bin");
    std::filesystem::path wrapper = dir_.path() / "bin" / "exiftool";
    write_file(wrapper,
               "#!/bin/sh\n"
               "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + log().string() + "'; done\n"
               "printf '%s\\n' '--end--' >> '" + log().string() + "'\n"
               "exec /usr/bin/perl '" + bundled_exiftool().string() + "' \"$@\"\n");
    std::filesystem::permissions(wrapper, std::filesystem::perms::owner_all);
    BUNDLED_EXIFTOOL_PATH.reset_for_test();
  }
  ~ExifToolArgLog() { use_bundled_exiftool(); }

  // Every run's arguments, in the order the runs started.
  std::vector<std::vector<std::string>> calls() const {
    std::vector<std::vector<std::string>> runs(1);
    std::string text = read_file(log());
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      std::string line = text.substr(start, end - start);
      start = end + 1;
      if (line == "--end--") runs.emplace_back(); else runs.back().push_back(line);
    }
    runs.pop_back();
    return runs;
  }

 private:
  static std::string current_path() {
    const char* p = std::getenv("PATH");
    return p ? p : "/usr/bin:/bin";
  }
  std::filesystem::path log() const { return dir_.path() / "args.log"; }

  TempDir dir_;
  ScopedEnv path_env_;
};

}  // namespace phorvex::testing
