/*
 * Asks the dynamic loader which file contains plugin_folder's own address, and builds the bundled
 * script's path from that file's folder.
 */
#include "quicklook/core/plugin_location.h"

#include <dlfcn.h>

namespace fs = std::filesystem;

namespace phorvex::quicklook {

std::optional<fs::path> plugin_folder() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&plugin_folder), &info) == 0 || !info.dli_fname) {
    return std::nullopt;
  }
  std::error_code ec;
  // Follows symbolic links, so a linked library yields the real file's folder.
  fs::path library = fs::canonical(info.dli_fname, ec);
  if (ec) return std::nullopt;
  return library.parent_path();
}

std::optional<fs::path> bundled_exiftool_script() {
  std::optional<fs::path> folder = plugin_folder();
  if (!folder) return std::nullopt;
  return *folder / "resources" / "exiftool" / "exiftool";
}

}  // namespace phorvex::quicklook
