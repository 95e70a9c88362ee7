#include "app/src/exiftool/exiftool_command.h"

#include <system_error>

#include "app/src/exiftool/look_config.h"
#include "app/src/lib/app_state.h"

namespace phorvex {

namespace {

constexpr const char* kPerl = "/usr/bin/perl";

}  // namespace

ExifToolCommand& ExifToolCommand::arg(std::string value) {
  args.push_back(std::move(value));
  return *this;
}

std::vector<std::string> ExifToolCommand::argv() const {
  std::vector<std::string> all = leading_args;
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

ProcessOutput ExifToolCommand::output() const { return run_process(program, argv()); }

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

std::string run_failure_message(const ProcessStartError& e) {
  return std::string("failed to run exiftool: ") + e.what();
}

}  // namespace phorvex
