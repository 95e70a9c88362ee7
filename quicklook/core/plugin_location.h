// Where the preview plug-in's own files are: the folder of the loaded library (found from one of
// its own addresses, whichever host loaded it) and the ExifTool copy shipped in it.
// Thread-safety: pure lookups; any thread.
#pragma once

#include <filesystem>
#include <optional>

namespace phorvex::quicklook {

// The folder holding the library (or program) this code is linked into; none when the loader
// can't say.
std::optional<std::filesystem::path> plugin_folder();

// plugin_folder()/resources/exiftool/exiftool; none when the folder is unknown.
std::optional<std::filesystem::path> bundled_exiftool_script();

}  // namespace phorvex::quicklook
