// The command import_folder: every supported photo below a folder becomes (or refreshes) a
// catalog row, with a folder row for every directory between the folder and the photo. A path
// naming a photo file imports that file, its folder being the top of the run. The answer is
// {"imported", "skipped" (always 0), "failed", "failures"}; imported + failed = the supported
// files walked, and "failures" names each failed file with its reason ([{"path", "reason"}]).
// An import that a request to stop ended early keeps the batches it read and answers them with
// one more key, "stopped": "Phorvex is quitting: the import stopped after 800 of 2,000 files".
// Photos of a removed folder come back with the unsaved edits they had (removed_edits.h).
// Thread-safety: runs on a runtime worker and holds the catalog lock for the whole run.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "app/platform/shell.h"
#include "app/src/catalog/catalog_state.h"
#include "app/src/import/import_run.h"

namespace phorvex {

nlohmann::ordered_json import_folder(Shell& shell, CatalogState& state, const std::string& path);

// The same with its own metadata reader (tests, benchmarks).
nlohmann::ordered_json import_folder_with(Shell& shell, CatalogState& state, const std::string& path,
                                          const BatchReader& read);

// The top of the run for an import path: the normalized path, or a file's folder. Throws Error
// for a relative path and for the file system's root.
std::string import_root(const std::string& path);

}  // namespace phorvex
