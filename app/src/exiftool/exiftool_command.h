// ExifToolCommand: one ExifTool invocation being built. With the bundled script the program is
// /usr/bin/perl and the script is its first argument; without it (not resolved at start-up, or
// missing on disk) the program is "exiftool" from the search path. Running a command doesn't
// change it, so it can be run again.
// Thread-safety: a command belongs to its caller; building and running commands from several
// threads at once is fine.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/process_runner.h"
#include "app/src/core/set_once.h"

namespace phorvex {

// The ExifTool script among the resources, set once by the set-up step (or by the preview
// plug-in's initialisation, with the plug-in's own copy).
extern SetOnce<std::string> BUNDLED_EXIFTOOL_PATH;

// Runs ExifTool inside this process: the script path first, then ExifTool's own arguments.
// Throws ProcessStartError when the run can't be carried out.
using ExifToolRunner = ProcessOutput (*)(const std::vector<std::string>& script_and_args);

// An in-process runner, set once by the preview plug-in; the application never sets it. Once it is
// set, ExifTool runs only through it.
extern SetOnce<ExifToolRunner> EXIFTOOL_RUNNER;

struct ExifToolCommand {
  // The program to start and its leading arguments (the script path).
  std::string program;
  std::vector<std::string> leading_args;
  // The bundled script's path when the command runs it through /usr/bin/perl.
  std::optional<std::string> script;
  // The caller's arguments, in the order added ("-config" and its path first when present).
  std::vector<std::string> args;
  // Whether the command writes the files it names in place. When such a run is killed or dies,
  // the temporary file ExifTool was writing beside a file ("FILE_exiftool_tmp") is removed, if it
  // wasn't there before the run; left behind, it would make every later write of the file fail.
  bool writes = false;
  // Whether the run gives way to the program's quit: once the program has been quitting for
  // kQuitGrace, the process running it is killed and output() throws ProcessStopped, so that a
  // long write doesn't hold up the exit. A write ended so leaves its file as it was (ExifTool
  // replaces a file only once the whole new one is written, and the temporary goes, see above).
  bool ends_on_quit = false;

  ExifToolCommand& arg(std::string value);
  ExifToolCommand& arg(const std::filesystem::path& value) { return arg(value.string()); }
  ExifToolCommand& arg(const char* value) { return arg(std::string(value)); }

  // Every argument after the program, in the order the process receives them.
  std::vector<std::string> argv() const;

  // Runs the command to its end: inside this process when EXIFTOOL_RUNNER is set (a command
  // without the bundled script is then refused, never started as a process); otherwise on a
  // long-lived ExifTool of the pool (a process of its own when an argument can't travel to one),
  // with a deadline that grows with the size of the files the command names (command_deadline).
  // A non-zero exit is not an error here; throws ProcessStartError when no process can be
  // started, when the one running the command dies or doesn't answer in time, or when the
  // in-process run can't be made. An argument that names something other than a regular file
  // (a FIFO, a device, a folder) is refused before any run with not_a_regular_file_message:
  // ExifTool would wait on a FIFO for good. A run that gives way to the quit (ends_on_quit)
  // throws ProcessStopped when it was ended.
  ProcessOutput output() const;

 private:
  ProcessOutput run(uint64_t named_bytes) const;
};

// How long a command naming files of `bytes` in all may run: `base` (the pool's deadline, two
// minutes) and one second more for every 5 MB, so a large TIFF or PSD written to slow storage
// is not killed halfway.
std::chrono::milliseconds command_deadline(uint64_t bytes, std::chrono::milliseconds base);

// How long a run that gives way to the quit may still go on once the quit came: a write about
// to end ends on its own, a long one is cut short well before the last answers must be out.
inline constexpr std::chrono::milliseconds kQuitGrace{500};

// Without BUNDLED_EXIFTOOL_PATH, commands run "exiftool" from the search path.
// A plain command: the bundled script through /usr/bin/perl, else "exiftool" from the search path.
ExifToolCommand exiftool_command_inner();

// The plain command with "-config" and the configuration file's path as its first two arguments,
// when that file is in place.
ExifToolCommand exiftool_command_with_config();

// The command of the main reads and of saving: the configured command with ExifTool's MWG module
// ("-use MWG"), whose composite tags read and write a field's EXIF, IPTC and XMP tags together
// (Description, Creator, Copyright, DateTimeOriginal, ...). The module changes the whole process
// once loaded, so such commands run on processes of their own.
ExifToolCommand exiftool_command_with_field_rules();

// The commands of the reads whose values the program keeps or compares: the three above with
// "-m" added. Without it ExifTool stops every list at 1,000 items (a photo's keywords, people,
// any bag or sequence) and leaves large EXIF arrays undecoded, saying so only in a "[minor]"
// warning, so a photo with more would be shown, saved and checked against a part of its list.
// The option also drops ExifTool's other "[minor]" warnings from the read (quirks it reads
// past) and gives a minor error as a plain warning: a file with no metadata read stays
// unreadable or readable as before (unreadable_record.h), and no read judges a "[minor]" text.
// Writes are built without it.
ExifToolCommand exiftool_read_command();
ExifToolCommand exiftool_read_command_with_config();
ExifToolCommand exiftool_read_command_with_field_rules();

// "failed to run exiftool: {}" for a process that couldn't be started.
std::string run_failure_message(const ProcessStartError& e);

}  // namespace phorvex
