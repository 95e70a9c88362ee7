// run_exiftool_checked: the one way the editing side runs an ExifTool write (saving, exporting,
// renaming). Each argument is its own process argument; nothing is quoted or interpreted. A write
// may run for two minutes and a second more per 5 MB of the files it names; one that is killed
// or dies leaves no temporary file of ExifTool's beside them.
// Thread-safety: blocking; safe from any thread.
#pragma once

#include <string>
#include <vector>

#include "app/src/core/error.h"
#include "app/src/exiftool/exiftool_command.h"

namespace phorvex {

// A write ExifTool refused or that wrote nothing: the message says why in the program's words
// (user_messages); `complaint` keeps what ExifTool printed, for callers that weigh its lines.
class ExifToolFailure : public Error {
 public:
  ExifToolFailure(const std::string& words, std::string complaint, bool known)
      : Error(words), complaint_(std::move(complaint)), known_(known) {}
  const std::string& complaint() const { return complaint_; }
  // Whether ExifTool gave up with an error (or one the message table knows: a full or read-only
  // disk, a file gone), not only warned.
  bool has_error() const { return known_ || complaint_.find("Error:") != std::string::npos; }

 private:
  std::string complaint_;
  bool known_;
};

// Runs the plain ExifTool command with `args` and waits for it. Throws Error with
// "failed to run exiftool: REASON" when it cannot start, and ExifToolFailure (its complaints in
// the message table's words) when it exits non-zero, dies from a signal, or exits 0 having
// written nothing while warning ("0 image files updated" with a warning other than a "[minor]"
// one: the value never reached the file). A write that failed for want of room throws "No space left on device: the disk at
// MOUNT is full", naming the disk of the file it wrote.
//
// With kNothingToCopyIsDone, a run whose only serious warning is ExifTool's "No writable tags set
// from ..." (a -tagsFromFile source that holds nothing this file can take) is a success: there
// was nothing to copy.
enum class EmptyCopy { kFails, kNothingToCopyIsDone };
void run_exiftool_checked(const std::vector<std::string>& args,
                          EmptyCopy empty_copy = EmptyCopy::kFails);

// The same with another command than the plain one (saving uses
// exiftool_command_with_field_rules), checked the same way. Answers the warnings of a run that
// succeeded (ExifTool's "Warning: ..." lines, "[minor]" ones included), for the caller to read:
// ExifTool skips a part of the file it can't parse (XMP with a property given twice) with only
// such a warning. A command that gives way to the quit (ends_on_quit) and was ended throws
// ProcessStopped.
std::vector<std::string> run_exiftool_write(ExifToolCommand cmd, const std::vector<std::string>& args,
                                            EmptyCopy empty_copy = EmptyCopy::kFails);

}  // namespace phorvex
