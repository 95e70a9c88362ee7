// The embedded Perl runner of the preview plug-in: finds the system Perl library at run time,
// loads it once per process, and runs the ExifTool script inside a fresh interpreter of this
// process, capturing what it prints. The plug-in installs run_exiftool as the ExifTool command
// module's EXIFTOOL_RUNNER, so the reading code runs unchanged.
// Thread-safety: LOADED_PERL is filled once under its own guard; runs may be requested from any
// thread, PERL_RUN_LOCK lets one proceed at a time (descriptors 0, 1 and 2 and the signal
// dispositions belong to the whole process while it runs). The handler the interpreter installs
// for a signal the script catches (ExifTool catches INT and CONT) works on the run's own thread
// only, so a host keeps those signals blocked in all its threads while runs may happen.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/process_runner.h"

namespace phorvex::quicklook {

// Opaque interpreter and code value of the embedding interface.
struct PerlInterpreter;
struct PerlCv;

// The resolved entry points of one loaded system Perl library.
struct Perl {
  using XsInit = void (*)(PerlInterpreter*);
  using XSub = void (*)(PerlInterpreter*, PerlCv*);

  PerlInterpreter* (*perl_alloc)();
  void (*perl_construct)(PerlInterpreter*);
  int (*perl_parse)(PerlInterpreter*, XsInit, int, char**, char**);
  int (*perl_run)(PerlInterpreter*);
  int (*perl_destruct)(PerlInterpreter*);
  void (*perl_free)(PerlInterpreter*);
  void (*Perl_set_context)(void*);
  PerlCv* (*Perl_newXS)(PerlInterpreter*, const char*, XSub, const char*);
  XSub boot_DynaLoader;
};

// The system library folder the candidates are looked for in (/usr/lib/<multiarch>).
std::filesystem::path system_library_dir();

// Library paths to try, best first: every "libperl.so.<version>" in `dir` whose version is dotted
// unsigned numbers (highest first, 5.36.0 before 5.36), then the fixed system libperl.so.5.36.
std::vector<std::string> candidate_libraries(const std::filesystem::path& dir);
std::vector<std::string> candidate_libraries();

// The first candidate that opens with all ten entry points, Perl_sys_init3 already called; none
// when no candidate does. Only LOADED_PERL calls it.
std::optional<Perl> load();

// The process's loaded library: filled by the first get() (a second thread waits for it) and
// never retried; none when no candidate loads. The library is never unloaded.
class LoadedPerlCell {
 public:
  const std::optional<Perl>& get();

 private:
  std::once_flag once_;
  std::optional<Perl> perl_;
};
extern LoadedPerlCell LOADED_PERL;

// Extension initialiser handed to perl_parse: registers DynaLoader's bootstrap so the script can
// load modules with native parts.
void xs_init(PerlInterpreter* interpreter);

// One in-process run of `script_and_args` (the script path first, then ExifTool's arguments):
// standard input reads end-of-file, standard output and standard error are captured through
// private unnamed files. Throws ProcessStartError: "system Perl library not found", an argument
// with a NUL, a capture file that can't be made, or "couldn't capture ExifTool's output".
ProcessOutput run_exiftool(const std::vector<std::string>& script_and_args);

// Held for the whole of each in-process run.
extern std::mutex PERL_RUN_LOCK;

}  // namespace phorvex::quicklook
