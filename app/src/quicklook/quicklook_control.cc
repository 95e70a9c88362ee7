/*
 * Finds out whether this copy's preview plug-in is registered and in use by running the plug-in
 * tool and reading its listing, and switches it with the same tool. A change goes through a fixed
 * sequence: query, election, reset, query again. The query is forgiving, so a tool that cannot
 * start means "not installed", while a failed election is thrown as an Error. The two commands at
 * the end run this work on the blocking pool and wait for its result.
 */
#include "app/src/quicklook/quicklook_control.h"

#include <filesystem>
#include <future>

#include "app/platform/paths.h"
#include "app/platform/process_runner.h"
#include "app/platform/task_runtime.h"
#include "app/src/core/error.h"
#include "app/src/core/unicode_text.h"
#include "app/src/core/utf8.h"

namespace phorvex {
namespace {

constexpr const char* kNoPluginMessage = "This copy of Phorvex has no Quick Look preview to change.";
constexpr const char* kChangeFailedPrefix = "Couldn't change the Quick Look setting: ";

// The line without its trailing white space.
std::string_view trim_end(std::string_view line) {
  std::string_view both = trim_white_space(line);
  // A blank line is answered first, because the pointer arithmetic below needs a view that lies
  // inside `line`.
  if (both.empty()) return {};
  return line.substr(0, static_cast<size_t>(both.data() - line.data()) + both.size());
}

// True when the text before `end` finishes with a white-space character.
bool white_space_before(std::string_view text, size_t end) {
  if (end == 0) return false;
  // Steps back over continuation bytes to the first byte of the last character, then decodes it by
  // its length. A no-break space, C2 A0, has length 2 and gives (0x02 << 6) | 0x20 = 0xA0. This
  // relies on valid UTF-8, which parse_plugin_listing provides by way of lossy_utf8.
  size_t start = end - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  char32_t c = byte(start);
  size_t length = end - start;
  if (length == 2) c = ((c & 0x1F) << 6) | (byte(start + 1) & 0x3F);
  if (length == 3) c = ((c & 0x0F) << 12) | ((byte(start + 1) & 0x3F) << 6) | (byte(start + 2) & 0x3F);
  if (length == 4) {
    c = ((c & 0x07) << 18) | ((byte(start + 1) & 0x3F) << 12) | ((byte(start + 2) & 0x3F) << 6) |
        (byte(start + 3) & 0x3F);
  }
  return is_unicode_white_space(c);
}

bool names_this_copy(std::string_view line, const std::string& expected_path) {
  if (line.find(kQuickLookBundleId) == std::string_view::npos) return false;
  std::string_view trimmed = trim_end(line);
  // The line is compared by its ending and not split into fields, so a folder name may contain
  // spaces. It must be longer than the path, since the character before the path is tested next:
  // that keeps "/srv/old/opt/x" from passing for "/opt/x".
  if (trimmed.size() <= expected_path.size() || !trimmed.ends_with(expected_path)) return false;
  return white_space_before(trimmed, trimmed.size() - expected_path.size());
}

std::string run_query(const QuickLookTools& tools) {
  try {
    // The exit status is not looked at; whatever was printed is parsed. A tool that cannot start
    // counts as an empty listing.
    return run_process(tools.plugin_tool, {"-m", "-v", "-i", kQuickLookBundleId}).stdout_bytes;
  } catch (const ProcessStartError&) {
    return {};
  }
}

}  // namespace

QuickLookTools QuickLookTools::for_this_copy() {
  QuickLookTools tools;
  try {
    tools.plugin_tool = paths::plugin_tool_path().string();
    tools.reset_tool = tools.plugin_tool;
    // The listing goes through lossy_utf8 as well, so both sides of the later comparison have had
    // the same replacement of invalid bytes.
    tools.expected_path = lossy_utf8(paths::quicklook_plugin_dir().string());
  } catch (const std::exception&) {
    // Without a path, quicklook_status answers all false before it runs a tool.
    tools.expected_path.reset();
  }
  return tools;
}

QuickLookStatus parse_plugin_listing(std::string_view output, const std::string& expected_path) {
  std::string text = lossy_utf8(output);
  std::string_view rest = text;
  while (!rest.empty()) {
    size_t newline = rest.find('\n');
    std::string_view line = rest.substr(0, newline);
    rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!names_this_copy(line, expected_path)) continue;
    std::string_view from_sign = trim_white_space(line);
    // Only a leading "-" means off; "+", no sign or anything else counts as on. The first matching
    // line decides, and `built` stays false here for quicklook_status to fill in.
    return QuickLookStatus{true, !from_sign.starts_with('-')};
  }
  return {};
}

QuickLookStatus quicklook_status(const QuickLookTools& tools) {
  if (!tools.expected_path || tools.expected_path->empty()) return {};
  QuickLookStatus status = parse_plugin_listing(run_query(tools), *tools.expected_path);
  std::error_code ec;
  // The error_code form answers false for a missing folder where the other form could throw. This
  // is set after parsing because the parser returns a whole new status.
  status.built = std::filesystem::is_regular_file(std::filesystem::path(*tools.expected_path) / kQuickLookLibraryName, ec);
  return status;
}

QuickLookStatus set_quicklook_state(const QuickLookTools& tools, bool enabled) {
  // The election names only the identifier and not a folder, so this check must come first:
  // otherwise the switch could act on another copy's registration.
  if (!quicklook_status(tools).installed) throw Error(kNoPluginMessage);
  ProcessOutput change;
  try {
    change = run_process(tools.plugin_tool,
                         {"-e", enabled ? "use" : "ignore", "-i", kQuickLookBundleId});
  } catch (const ProcessStartError& e) {
    throw Error(std::string(kChangeFailedPrefix) + e.what());
  }
  if (!change.success()) {
    // An empty stderr leaves the message as the bare prefix.
    throw Error(kChangeFailedPrefix +
                std::string(trim_white_space(lossy_utf8(change.stderr_bytes))));
  }
  try {
    // Runs only after a successful election, and its exit status is not examined.
    run_process(tools.reset_tool, {"-r"});
  } catch (const ProcessStartError&) {
    // The reset only hurries the change along.
  }
  // Asking again makes the answer what the tool now reports, which can differ from what was
  // requested.
  return quicklook_status(tools);
}

nlohmann::ordered_json quicklook_status_json(QuickLookStatus status) {
  nlohmann::ordered_json out;
  out["installed"] = status.installed;
  out["enabled"] = status.installed && status.enabled;
  out["built"] = status.built;
  return out;
}

nlohmann::ordered_json get_quicklook_status() {
  std::future<QuickLookStatus> work = TaskRuntime::global().spawn_blocking(
      [] { return quicklook_status(QuickLookTools::for_this_copy()); });
  try {
    // get() waits for the task and rethrows what it threw. A future_error means that the task
    // ended without a result: here that reads as all false, while set_quicklook_enabled reports it
    // as an Error.
    return quicklook_status_json(work.get());
  } catch (const std::future_error&) {
    return quicklook_status_json({});
  }
}

nlohmann::ordered_json set_quicklook_enabled(bool enabled) {
  std::future<QuickLookStatus> work = TaskRuntime::global().spawn_blocking(
      [enabled] { return set_quicklook_state(QuickLookTools::for_this_copy(), enabled); });
  try {
    return quicklook_status_json(work.get());
  } catch (const std::future_error& e) {
    throw Error(e.what());
  }
}

}  // namespace phorvex
