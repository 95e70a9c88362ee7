/*
 * Answers the Inspector's two read requests. The path check comes first, on the calling thread, so
 * a refused path throws before a job is started. The preview takes two steps inside one job:
 * ExifTool prints the orientation, then the preview is made with it.
 */
#include "app/src/inspector/inspector_commands.h"

#include <charconv>

#include "app/src/core/unicode_text.h"
#include "app/src/core/utf8.h"
#include "app/src/exiftool/exiftool_command.h"
#include "app/src/exiftool/metadata_reader.h"
#include "app/src/inspector/inspect.h"
#include "app/src/inspector/open_in_inspector.h"
#include "app/platform/blocking_job.h"
#include "app/src/thumbnails/interactive_read_gate.h"
#include "app/src/thumbnails/preview.h"

namespace phorvex {

namespace {

// Runs `read` on the blocking pool while an interactive read is marked.
template <typename F>
auto run_interactive_read(F&& read) {
  return run_blocking([&] {
    // Taken inside the job, so the mark doesn't cover the wait for a pool thread, and it ends when
    // `read` throws too.
    InteractiveReadGate::InteractiveReadGuard reading = enter_interactive_read();
    return read();
  });
}

}  // namespace

int64_t parse_orientation_output(std::string_view output) {
  std::string text = lossy_utf8(output);
  std::string_view trimmed = trim_white_space(text);
  // std::from_chars accepts a minus but no plus, so "+6" loses its sign here and gives 6; "+-6"
  // would then pass as -6 and is refused.
  if (!trimmed.empty() && trimmed[0] == '+') {
    trimmed.remove_prefix(1);
    if (!trimmed.empty() && trimmed[0] == '-') return 1;
  }
  int64_t value = 0;
  auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
  // The number must fill the whole text: "6 x", an empty text and a value beyond int64_t all give
  // 1.
  if (trimmed.empty() || error != std::errc() || end != trimmed.data() + trimmed.size()) return 1;
  return value;
}

std::string read_inspector_preview(const std::string& path) {
  int64_t orientation = 1;
  ExifToolCommand command = exiftool_read_command();
  command.arg("-n").arg("-s3").arg("-Orientation").arg(exiftool_path_arg(path));
  try {
    orientation = parse_orientation_output(command.output().stdout_bytes);
  } catch (const ProcessStartError&) {
    orientation = 1;
  }
  return make_preview(path, orientation);
}

JsonText inspect_file(InspectorState& state, const std::string& path) {
  check_inspector_path(state, path);
  return JsonText{run_interactive_read([&] { return inspected_file_json(inspect(path)); })};
}

JsonText get_inspector_preview(InspectorState& state, const std::string& path) {
  check_inspector_path(state, path);
  // The bytes are turned into JSON after the job, when the interactive read is already over.
  return JsonText{json_byte_array(run_interactive_read([&] { return read_inspector_preview(path); }))};
}

}  // namespace phorvex
