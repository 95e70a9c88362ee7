// Preview plug-in control: whether this copy's preview plug-in is registered with the desktop and
// in use, and switching it. It speaks only to two tools: the plug-in tool (query "-m -v -i ID",
// election "-e use|ignore -i ID") and the reset tool ("-r"). On this platform both are our own
// phorvex-plugins built beside the executable; tests hand in stand-ins.
// Thread-safety: the functions block on the tools and may run on any thread, any number at once.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace phorvex {

inline constexpr const char* kQuickLookBundleId = "com.kestrane.app.quicklook";
// The plug-in's library, in its folder.
inline constexpr const char* kQuickLookLibraryName = "libphorvex-quicklook.so";

struct QuickLookTools {
  std::string plugin_tool;  // query and election
  std::string reset_tool;   // reset, run after a change; its outcome is ignored
  // This copy's plug-in folder as text; none when the executable's path cannot be had.
  std::optional<std::string> expected_path;

  // The tools and plug-in folder of the running application.
  static QuickLookTools for_this_copy();
};

struct QuickLookStatus {
  bool installed = false;
  bool enabled = false;
  // This copy's plug-in folder holds the plug-in: built, whether registered or not.
  bool built = false;
  bool operator==(const QuickLookStatus&) const = default;
};

// Reads the plug-in tool's listing: the first line holding the identifier whose last field (after
// trailing white space is removed, preceded by white space) is `expected_path`. A "-" as its first
// non-blank character means switched off.
QuickLookStatus parse_plugin_listing(std::string_view output, const std::string& expected_path);

QuickLookStatus quicklook_status(const QuickLookTools& tools);

// Switches the plug-in and answers the status read afterwards. Throws Error with the message for
// the page when this copy has no registered plug-in or the tool refuses.
QuickLookStatus set_quicklook_state(const QuickLookTools& tools, bool enabled);

// {"installed": bool, "enabled": bool, "built": bool}.
nlohmann::ordered_json quicklook_status_json(QuickLookStatus status);

// Commands: the work runs on the blocking pool.
nlohmann::ordered_json get_quicklook_status();
nlohmann::ordered_json set_quicklook_enabled(bool enabled);

}  // namespace phorvex
