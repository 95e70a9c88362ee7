// setup_app: the one-time start-up step, run once on the main thread when the shell's event loop
// is ready: app data folder, catalog (schema and migrations), thumbnail folder and its clean-up,
// CatalogState, APP_HANDLE, the Services provider, the bundled ExifTool path, the menu bar and
// its handler. Throws the first error (with the underlying error's own text).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "app/platform/shell.h"
#include "app/src/state/app_state.h"

namespace phorvex {

void setup_app(Shell& shell, AppState& state);

// Deletes stale cache entries: "<digits>.jpg" and names containing ".jpg.tmp-". Errors ignored.
void clean_thumbnail_folder(const std::filesystem::path& dir);

// The Services request: the file URIs' paths (others skipped) go to the Inspector, in order.
// Does nothing while APP_HANDLE is empty. Main thread.
void inspect_files_service(AppState& state, const std::vector<std::string>& uris);

}  // namespace phorvex
