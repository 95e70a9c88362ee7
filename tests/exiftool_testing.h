// Test helpers for code that runs ExifTool: the bundled script as the tool, environment
// variables set for one test, and a logging "exiftool" placed first on the search path that
// records every argument list before running the bundled script.
// Test-only and not thread-safe: they change the process environment.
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

// Writes an executable "exiftool" stand-in at `path` that answers every command by running the
// shell commands `body` (its output, error output and exit status are the command's), both when
// started for one command and when started long-lived ("-stay_open True -@ -").
inline void write_exiftool_stand_in(const std::filesystem::path& path, const std::string& body) {
  write_file(path,
             "#!/bin/sh\n"
             "answer() {\n" + body + "\n}\n"
             "case \" $* \" in *\" -stay_open \"*) ;; *) answer; exit $? ;; esac\n"
             "while IFS= read -r line; do\n"
             "  case \"$line\" in\n"
             "    -echo4) IFS= read -r marker ;;\n"
             "    -execute*) ( answer ); status=$?\n"
             "      printf '%s:%s}\\n' \"${marker%%:*}\" \"$status\" >&2\n"
             "      printf '{ready%s}\\n' \"${line#-execute}\" ;;\n"
             "    -stay_open) exit 0 ;;\n"
             "  esac\n"
             "done\n");
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// An "exiftool" first on PATH that logs its arguments and then runs the bundled script. The
// bundled path is cleared so the runner starts "exiftool" from the search path. Started as a
// long-lived process, it logs each command read from its standard input, after the arguments it
// was started with ("-config" and its path), so every command is logged with the arguments a
// process of its own would have been given.
class ExifToolArgLog {
 public:
  ExifToolArgLog()
      : path_env_("PATH", (dir_.path() / "bin").string() + ":" + current_path()) {
    std::filesystem::create_directories(dir_.path() / "bin");
    std::filesystem::path wrapper = dir_.path() / "bin" / "exiftool";
    write_file(wrapper,
               "#!/usr/bin/perl\n"
               "use strict;\n"
               "my $log = '" + log().string() + "';\n"
               "my $script = '" + bundled_exiftool().string() + "';\n"
               "sub put { open(my $fh, '>>', $log) or die; syswrite($fh, join('', map { \"$_\\n\" } @_, '--end--')); close $fh; }\n"
               "my ($stay) = grep { $ARGV[$_] eq '-stay_open' } 0 .. $#ARGV;\n"
               "unless (defined $stay) { put(@ARGV); exec '/usr/bin/perl', $script, @ARGV; }\n"
               "my @startup = @ARGV[0 .. $stay - 1];\n"
               "open(my $tool, '|-', '/usr/bin/perl', $script, @ARGV) or die;\n"
               "select((select($tool), $| = 1)[0]);\n"
               "my @args;\n"
               "while (my $line = <STDIN>) {\n"
               "  (my $arg = $line) =~ s/\\n$//;\n"
               "  if ($arg =~ /^-execute\\d+$/) {\n"
               "    splice(@args, -2) if @args >= 2 && $args[-2] eq '-echo4';\n"
               "    put(@startup, @args);\n"
               "    @args = ();\n"
               "  } elsif ($arg =~ s/^#\\[CSTR\\]//) {\n"
               "    $arg =~ s/\\\\(.)/$1 eq 'n' ? \"\\n\" : $1 eq 'r' ? \"\\r\" : $1/ge;\n"
               "    push @args, $arg;\n"
               "  } else {\n"
               "    push @args, $arg;\n"
               "  }\n"
               "  print $tool $line;\n"
               "}\n"
               "close $tool;\n");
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
