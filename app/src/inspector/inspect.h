// inspect: the Inspector's full read of one file, without the catalog: its metadata (the file
// itself, never a sidecar), its maker-note fields and focus box, and its file facts. A plain
// blocking function (no locks, no gate, no shell), so other programs can build it in too.
// Thread-safety: any thread, any number at once; runs ExifTool.
#pragma once

#include <string>

#include "app/src/inspector/inspected_file.h"

namespace phorvex {

// Throws Error with read_metadata's message when the metadata can't be read; a failed maker-note
// read gives an empty record instead, an unreadable size none.
InspectedFile inspect(const std::string& path);

}  // namespace phorvex
