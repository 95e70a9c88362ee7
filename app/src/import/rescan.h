// Rescanning: rescan_folder (one folder of the catalog and everything below it) and
// rescan_library (every top-level folder) read every supported file again exactly as an import
// does, each root in its own transaction, then prune_missing_photos deletes the rows and cached
// thumbnails of photos below the rescanned roots whose files are gone. A root that can't be
// reached (an unplugged drive) is not rescanned, loses nothing and is reported in skippedRoots.
// A file that can't be read, and a photo whose path is no longer a regular file (a folder, a
// FIFO, a device, a loop of links), counts as failed, keeps its row and is named with its reason.
// Before anything is read, renames left unfinished by a process that died are settled (see
// rename_journal.h); pruning never removes a photo whose rename is still in the journal.
// Answer: {"updated", "removed", "removedIds", "failed", "skippedRoots", "failures"}, failures
// being [{"path", "reason"}]. A rescan that a request to stop ended early keeps the batches it
// read, rescans no further root, prunes nothing, and answers one more key, "stopped":
// "Phorvex is quitting: the rescan stopped after 200 of 500 files".
// Thread-safety: runs on a runtime worker and holds the catalog lock for the whole command.
#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/platform/shell.h"
#include "app/src/catalog/catalog_state.h"
#include "app/src/import/import_run.h"

namespace phorvex {

nlohmann::ordered_json rescan_folder(Shell& shell, CatalogState& state, int64_t folder_id);
nlohmann::ordered_json rescan_library(Shell& shell, CatalogState& state);

// The same with their own metadata reader (tests).
nlohmann::ordered_json rescan_folder_with(Shell& shell, CatalogState& state, int64_t folder_id,
                                          const BatchReader& read);
nlohmann::ordered_json rescan_library_with(Shell& shell, CatalogState& state, const BatchReader& read);

// Deletes the photos below `roots` (component by component) whose file is really gone (the file
// system answers "no such file" or "not a directory"; a file that can't be reached for another
// reason stays), with their cached thumbnails. Answers the deleted ids in row order; throws the
// database's message (deletions before it stay).
std::vector<int64_t> prune_missing_photos(Db& db, const std::vector<std::string>& roots,
                                          const std::filesystem::path& thumbnails_dir);

}  // namespace phorvex
