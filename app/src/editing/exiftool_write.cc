#include "app/src/editing/exiftool_write.h"

#include <sys/stat.h>

#include <optional>
#include <sstream>
#include <string_view>

#include "app/platform/disk_space.h"
#include "app/platform/user_messages.h"
#include "app/src/core/error.h"
#include "app/src/core/unicode_text.h"
#include "app/src/core/utf8.h"
#include "app/src/exiftool/exiftool_command.h"

namespace phorvex {

namespace {

constexpr std::string_view kNothingToCopyWarning = "Warning: No writable tags set from ";

// True when a line of ExifTool's error output is a warning about the run itself. "[minor]"
// warnings are about problems ExifTool noticed in the file and worked around; with
// kNothingToCopyIsDone, an empty copy source is not one either.
bool has_serious_warning(const std::string& stderr_text, EmptyCopy empty_copy) {
  std::istringstream lines(stderr_text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("Warning:", 0) != 0 || line.find("[minor]") != std::string::npos) continue;
    if (empty_copy == EmptyCopy::kNothingToCopyIsDone && line.starts_with(kNothingToCopyWarning)) {
      continue;
    }
    return true;
  }
  return false;
}

// True when ExifTool's summary says "0 image files updated" and nothing was written or created,
// while it warned: the value it was given never reached the file.
bool wrote_nothing_with_warning(const std::string& stdout_text, const std::string& stderr_text,
                                EmptyCopy empty_copy) {
  if (!has_serious_warning(stderr_text, empty_copy)) return false;
  std::istringstream lines(stdout_text);
  std::string line;
  bool zero_updated = false;
  long long written = 0;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    long long count = 0;
    std::string image, files, what;
    if (!(words >> count >> image >> files >> what)) continue;
    if (image != "image" || files != "files") continue;
    if (what == "updated" || what == "created") written += count;
    if (what == "updated" && count == 0) zero_updated = true;
  }
  return zero_updated && written == 0;
}

// Room a write needs beyond a full copy of the file it rewrites (ExifTool writes the new file
// beside the old one), and what a new sidecar needs.
constexpr uint64_t kWriteRoom = 256 * 1024;

// The files a run names: its arguments that are not options (the value of "-o" and
// "-tagsFromFile" included).
std::vector<std::string> file_arguments(const std::vector<std::string>& args) {
  std::vector<std::string> files;
  bool value_of_option = false;
  for (const std::string& arg : args) {
    const bool option = !value_of_option && arg.starts_with('-');
    value_of_option = arg == "-o" || arg == "-tagsFromFile";
    if (!option && !arg.empty()) files.push_back(arg);
  }
  return files;
}

// ExifTool tells of a full disk only as "Error writing output file - NAME" (or with no name at
// all when it writes a sidecar). When a write failed that way and the disk of a file the run
// names has no room for it, the message names that disk. Other complaints the message table
// knows (a read-only disk, a file gone or not a photo) are said in its words.
std::optional<std::string> known_failure_message(const std::vector<std::string>& args,
                                                 const std::string& errors) {
  const std::vector<std::string> files = file_arguments(args);
  if (errors.find("Error writing") != std::string::npos ||
      errors.find("Error creating") != std::string::npos ||
      errors.find("No space left") != std::string::npos) {
    for (const std::string& file : files) {
      struct stat st {};
      const uint64_t size = ::stat(file.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
      std::optional<uint64_t> room = free_bytes(file);
      if (room && *room < size + kWriteRoom) return disk_full_message(file);
    }
  }
  for (const std::string& file : files) {
    if (std::optional<std::string> known = exiftool_write_message(errors, file)) return known;
  }
  return std::nullopt;
}

}  // namespace

void run_exiftool_checked(const std::vector<std::string>& args, EmptyCopy empty_copy) {
  run_exiftool_write(exiftool_command_inner(), args, empty_copy);
}

std::vector<std::string> run_exiftool_write(ExifToolCommand cmd, const std::vector<std::string>& args,
                                            EmptyCopy empty_copy) {
  cmd.writes = true;
  for (const auto& a : args) cmd.arg(a);
  ProcessOutput out;
  try {
    out = cmd.output();
  } catch (const ProcessStopped&) {
    throw;  // the quit ended it: not a failure of the write
  } catch (const ProcessStartError& e) {
    throw Error(run_failure_message(e));
  }
  std::string errors = lossy_utf8(out.stderr_bytes);
  if (!out.success() || wrote_nothing_with_warning(out.stdout_bytes, errors, empty_copy)) {
    std::string complaint(trim_white_space(errors));
    if (std::optional<std::string> known = known_failure_message(args, errors)) {
      throw ExifToolFailure(*known, std::move(complaint), true);
    }
    const std::vector<std::string> files = file_arguments(args);
    const std::string words = exiftool_complaint_message(complaint, files.empty() ? "" : files.back());
    throw ExifToolFailure(words, std::move(complaint), false);
  }
  std::vector<std::string> warnings;
  std::istringstream lines(errors);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.starts_with("Warning:")) warnings.emplace_back(trim_white_space(line));
  }
  return warnings;
}

}  // namespace phorvex
