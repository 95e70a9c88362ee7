#include "app/platform/desktop_entry.h"

#include <glib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "app/platform/paths.h"
#include "app/platform/regular_file.h"

namespace fs = std::filesystem;

namespace phorvex {

namespace {

constexpr const char* kGroup = "Desktop Entry";

using KeyFile = std::unique_ptr<GKeyFile, decltype(&g_key_file_free)>;

// The data folders in the order the desktop searches them: the user's, then $XDG_DATA_DIRS
// (absolute entries only), by default /usr/local/share and /usr/share.
std::vector<fs::path> data_folders() {
  std::vector<fs::path> folders;
  try {
    folders.push_back(paths::data_home_dir());
  } catch (const std::exception&) {
    // No home folder: only the system folders.
  }
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  std::string_view list = dirs && *dirs ? dirs : "/usr/local/share/:/usr/share/";
  while (!list.empty()) {
    size_t colon = list.find(':');
    std::string_view entry = list.substr(0, colon);
    list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    if (!entry.empty() && entry.front() == '/') folders.emplace_back(entry);
  }
  return folders;
}

// The entry is read through the non-blocking file seam: a FIFO or a device put where an entry
// is expected names no application instead of waiting for a writer.
bool load(GKeyFile* file, const fs::path& path) {
  std::string text;
  try {
    text = read_regular_file(path.string(), Links::kFollow);
  } catch (const std::exception&) {
    return false;
  }
  return g_key_file_load_from_data(file, text.data(), text.size(), G_KEY_FILE_NONE, nullptr) &&
         g_key_file_has_group(file, kGroup);
}

}  // namespace

std::optional<std::string> desktop_entry_name(const std::string& app) {
  if (app.empty()) return std::nullopt;
  KeyFile file(g_key_file_new(), &g_key_file_free);
  bool loaded = false;
  if (app.front() == '/') {
    loaded = load(file.get(), app);
  } else if (app.find('/') == std::string::npos) {
    bool has_suffix = app.size() > 8 && app.compare(app.size() - 8, 8, ".desktop") == 0;
    std::string name = has_suffix ? app : app + ".desktop";
    for (const fs::path& folder : data_folders()) {
      if ((loaded = load(file.get(), folder / "applications" / name))) break;
    }
  }
  if (!loaded) return std::nullopt;
  char* name = g_key_file_get_locale_string(file.get(), kGroup, "Name", nullptr, nullptr);
  if (!name) return std::nullopt;
  std::string text = name;
  g_free(name);
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace phorvex
