// The road by which files reach the Inspector: open_in_inspector decides what the Inspector shows
// (one file expands to its folder in natural name order), records the paths as readable and hands
// the list to the Inspector window, creating that window when it doesn't exist. Also the two short
// commands of the Inspector window and the path check every Inspector command applies.
// Thread-safety: open_in_inspector runs on the main thread; the rest on any thread.
#pragma once

#include <string>
#include <vector>

#include "app/platform/shell.h"
#include "app/src/core/json_text.h"
#include "app/src/inspector/inspector_state.h"

namespace phorvex {

inline constexpr const char* kInspectorLabel = "inspector";

// What the Inspector shows for the paths given: nullopt when none is a regular file with a valid
// UTF-8 path (each path that isn't valid UTF-8 is reported on standard error).
std::optional<InspectorFiles> inspector_files_for(const std::vector<std::string>& paths);

// Reports nothing to the caller; see the header comment.
void open_in_inspector(Shell& shell, InspectorState& state, const std::vector<std::string>& paths);

// Creates the Inspector window and focuses it; on failure writes "could not open the inspector
// window: " and the shell's error text to standard error.
void open_inspector_window(Shell& shell);

// Throws Error "This file wasn't opened in the inspector" unless `path` was handed over.
void check_inspector_path(InspectorState& state, const std::string& path);

// Command take_inspector_files: the pending list (once) as JSON, or null.
JsonText take_inspector_files(InspectorState& state);

// Command inspector_add_folder: asks the main window to import the folder of `path`.
void inspector_add_folder(Shell& shell, InspectorState& state, const std::string& path);

}  // namespace phorvex
