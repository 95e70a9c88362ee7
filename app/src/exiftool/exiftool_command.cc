#include "app/src/exiftool/exiftool_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "app/platform/quit_request.h"
#include "app/platform/regular_file.h"
#include "app/src/exiftool/exiftool_pool.h"
#include "app/src/exiftool/exiftool_process.h"
#include "app/src/exiftool/look_config.h"

namespace phorvex {

namespace {

constexpr const char* kPerl = "/usr/bin/perl";

}  // namespace

SetOnce<std::string> BUNDLED_EXIFTOOL_PATH;
SetOnce<ExifToolRunner> EXIFTOOL_RUNNER;

namespace {

// The script and the caller's arguments through the in-process runner, when one is installed;
// none otherwise. A process that has an in-process runner never starts ExifTool as a process of
// its own: a command without the bundled script is refused.
std::optional<ProcessOutput> run_in_process(const ExifToolCommand& cmd) {
  std::optional<ExifToolRunner> runner = EXIFTOOL_RUNNER.get();
  if (!runner) return std::nullopt;
  if (!cmd.script) throw ProcessStartError("the bundled ExifTool script isn't in place", ENOENT);
  std::vector<std::string> script_and_args{*cmd.script};
  script_and_args.insert(script_and_args.end(), cmd.args.begin(), cmd.args.end());
  return (*runner)(script_and_args);
}

// What the files a command names tell before it runs.
struct NamedFiles {
  uint64_t bytes = 0;  // their total size
  // For a write: ExifTool's temporary file beside each, where none is there yet.
  std::vector<std::string> temporaries;
};

// Looks at every argument that names an existing entry (options, values and paths not there are
// passed over; ExifTool reports those in its own words). Throws ProcessStartError for an entry
// that is not a regular file.
NamedFiles look_at_named_files(const std::vector<std::string>& args, bool writes) {
  NamedFiles named;
  for (const std::string& a : args) {
    if (a.empty() || a.front() == '-') continue;
    struct stat st;
    if (::stat(a.c_str(), &st) != 0) continue;
    if (!S_ISREG(st.st_mode)) throw ProcessStartError(not_a_regular_file_message(a), EINVAL);
    named.bytes += static_cast<uint64_t>(st.st_size);
    if (!writes) continue;
    std::string temporary = a + "_exiftool_tmp";
    struct stat tmp_st;
    if (::lstat(temporary.c_str(), &tmp_st) != 0 && errno == ENOENT) {
      named.temporaries.push_back(std::move(temporary));
    }
  }
  return named;
}

// True once the program has been quitting for kQuitGrace, counted from when the run first saw the
// quit (it looks at least every 50 ms).
StopCheck quit_after_grace() {
  return [seen = std::optional<std::chrono::steady_clock::time_point>()]() mutable {
    if (!quit_requested()) return false;
    const auto now = std::chrono::steady_clock::now();
    if (!seen) seen = now;
    return now - *seen >= kQuitGrace;
  };
}

// After a write that was killed or died: its temporary files go.
void remove_left_temporaries(const NamedFiles& named) {
  for (const std::string& temporary : named.temporaries) ::unlink(temporary.c_str());
}

}  // namespace

std::chrono::milliseconds command_deadline(uint64_t bytes, std::chrono::milliseconds base) {
  constexpr uint64_t kBytesPerSecond = 5'000'000;
  return base + std::chrono::milliseconds(bytes / (kBytesPerSecond / 1000));
}

ExifToolCommand& ExifToolCommand::arg(std::string value) {
  args.push_back(std::move(value));
  return *this;
}

std::vector<std::string> ExifToolCommand::argv() const {
  std::vector<std::string> all = leading_args;
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

ProcessOutput ExifToolCommand::output() const {
  const NamedFiles named = look_at_named_files(args, writes);
  try {
    ProcessOutput out = run(named.bytes);
    if (out.signal != 0) remove_left_temporaries(named);
    return out;
  } catch (const ProcessStartError&) {
    remove_left_temporaries(named);
    throw;
  }
}

ProcessOutput ExifToolCommand::run(uint64_t named_bytes) const {
  if (std::optional<ProcessOutput> in_process = run_in_process(*this)) return *in_process;
  ExifToolPool& pool = ExifToolPool::global();
  // "-config" is only read when ExifTool starts, and the MWG module once loaded stays loaded for
  // the rest of the process: both belong to how the process is started.
  size_t startup = args.size() >= 2 && args[0] == "-config" ? 2 : 0;
  if (args.size() >= startup + 2 && args[startup] == "-use" && args[startup + 1] == "MWG") startup += 2;
  std::vector<std::string> startup_args = leading_args;
  startup_args.insert(startup_args.end(), args.begin(), args.begin() + static_cast<ptrdiff_t>(startup));
  std::vector<std::string> rest(args.begin() + static_cast<ptrdiff_t>(startup), args.end());
  const StopCheck stop = ends_on_quit ? quit_after_grace() : StopCheck{};
  if (!can_share_process(rest)) {
    pool.count_one_shot();
    return run_process(program, argv(), stop);
  }
  // Resolved now, so a change of the search path reaches the next command.
  std::string resolved = resolve_program(program);
  if (resolved.empty()) throw ProcessStartError(std::strerror(ENOENT), ENOENT);
  return pool.run(resolved, startup_args, rest, command_deadline(named_bytes, pool.deadline()), stop);
}

ExifToolCommand exiftool_command_inner() {
  ExifToolCommand cmd;
  std::optional<std::string> bundled = BUNDLED_EXIFTOOL_PATH.get();
  std::error_code ec;
  if (bundled && std::filesystem::is_regular_file(*bundled, ec)) {
    cmd.program = kPerl;
    cmd.leading_args.push_back(*bundled);
    cmd.script = *bundled;
  } else {
    cmd.program = "exiftool";
  }
  return cmd;
}

ExifToolCommand exiftool_command_with_config() {
  ExifToolCommand cmd = exiftool_command_inner();
  if (std::optional<std::filesystem::path> config = look_config_path()) {
    cmd.arg("-config").arg(*config);
  }
  return cmd;
}

ExifToolCommand exiftool_command_with_field_rules() {
  ExifToolCommand cmd = exiftool_command_with_config();
  cmd.arg("-use").arg("MWG");
  return cmd;
}

namespace {

// ExifTool's "-m": lists and arrays read whole (see the header).
constexpr const char* kWholeRead = "-m";

}  // namespace

ExifToolCommand exiftool_read_command() { return exiftool_command_inner().arg(kWholeRead); }

ExifToolCommand exiftool_read_command_with_config() { return exiftool_command_with_config().arg(kWholeRead); }

ExifToolCommand exiftool_read_command_with_field_rules() {
  return exiftool_command_with_field_rules().arg(kWholeRead);
}

std::string run_failure_message(const ProcessStartError& e) {
  return std::string("failed to run exiftool: ") + e.what();
}

}  // namespace phorvex
