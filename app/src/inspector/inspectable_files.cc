/*
 * Picks the files of a folder that can be shown, testing each entry's name first and its file type
 * last. The extension is cut from the name, lower-cased and looked up in a fixed table, so
 * "IMG_10.JPG" and "img_10.jpg" pass alike. Subfolders are not entered.
 */
#include "app/src/inspector/inspectable_files.h"

#include <array>

#include "app/src/core/unicode_text.h"
#include "app/src/core/utf8.h"

namespace fs = std::filesystem;

namespace phorvex {

namespace {

constexpr std::array<std::string_view, 26> kInspectableExtensions = {
    "jpg", "png", "cr2", "nef", "arw", "dng",  "raf", "rw2",  "orf", "ori", "x3f", "srw",  "iiq",
    "3fr", "mrw", "gpr", "cr3", "crw", "fff", "tif", "psd", "jpeg", "heic", "tiff", "heif", "hif"};

}  // namespace

std::string name_extension(std::string_view name) {
  size_t dot = name.rfind('.');
  // "a.tar.JPG" gives "jpg", while ".jpg" has its dot at 0 and gives an empty text, which the
  // table doesn't hold.
  if (dot == std::string_view::npos || dot == 0) return "";
  return unicode_lower(lossy_utf8(name.substr(dot + 1)));
}

bool is_inspectable_extension(std::string_view lowercase_extension) {
  for (std::string_view known : kInspectableExtensions) {
    if (known == lowercase_extension) return true;
  }
  return false;
}

std::vector<fs::path> list_inspectable_files(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return files;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::string name = it->path().filename().string();
    if (!is_valid_utf8(name) || name.empty() || name[0] == '.') continue;
    if (!is_inspectable_extension(name_extension(name))) continue;
    // A separate error code, so that one entry whose status can't be read is skipped without
    // ending the walk.
    std::error_code status_ec;
    if (!fs::is_regular_file(fs::status(it->path(), status_ec)) || status_ec) continue;
    files.push_back(folder / name);
  }
  return files;
}

}  // namespace phorvex
