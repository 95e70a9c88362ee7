// Dragging photos out of the library: the command start_photo_drag looks the photos up, keeps the
// files that exist (and, on request, their .xmp sidecars), makes a PNG drag image from the first
// photo's cached thumbnail and has the shell begin a desktop drag from the calling window.
// Thread-safety: start_photo_drag runs as a task; it holds the catalog lock only for its lookups,
// does image work on the blocking pool and waits there for the main thread's step.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/platform/shell.h"
#include "app/src/catalog/catalog_state.h"

namespace phorvex {

// The photo files whose entries exist (links followed, folders count), then, when asked, the
// existing sidecars of those files in the same order.
std::vector<std::string> collect_drag_files(const std::vector<std::string>& photo_paths,
                                            bool include_sidecars);
std::vector<std::string> existing_files(const std::vector<std::string>& paths);

// PNG bytes of the thumbnail at its own size; the 96 x 72 #2A2621 image when it cannot be read,
// decoded or encoded.
std::vector<unsigned char> make_drag_image(const std::filesystem::path& thumbnail);

// Command start_photo_drag: null once the drag has begun. Throws Error with the page's message.
void start_photo_drag(CatalogState& state, Shell& shell, const std::string& window,
                      const std::vector<int64_t>& photo_ids, bool include_sidecars);

}  // namespace phorvex
