#include "app/src/exiftool/sidecar_file.h"

#include <dirent.h>
#include <sys/stat.h>

#include <filesystem>

#include "app/src/core/unicode_text.h"
#include "app/src/core/utf8.h"

namespace phorvex {

namespace {

bool is_regular_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The case-blind key of a name; none for a name that isn't valid UTF-8 (it matches only itself).
std::optional<std::string> case_key(const std::string& name) {
  if (!is_valid_utf8(name)) return std::nullopt;
  return unicode_lower(name);
}

// Whether a name ends in ".xmp" in any letter case (no other character lower-cases to x, m or p).
bool ends_with_xmp(std::string_view name) {
  if (name.size() < 4) return false;
  std::string_view tail = name.substr(name.size() - 4);
  return tail[0] == '.' && (tail[1] | 0x20) == 'x' && (tail[2] | 0x20) == 'm' && (tail[3] | 0x20) == 'p';
}

// The folder's .xmp names by case-blind key; empty when the folder can't be listed.
std::map<std::string, std::string> list_sidecar_names(const std::string& folder) {
  std::map<std::string, std::string> names;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (!ends_with_xmp(name)) continue;
    std::optional<std::string> key = case_key(name);
    if (!key) continue;
    auto [it, added] = names.emplace(*key, name);
    if (!added && name < it->second) it->second = name;
  }
  ::closedir(dir);
  return names;
}

}  // namespace

std::string sidecar_path(const std::string& photo_path) {
  return std::filesystem::path(photo_path).replace_extension("xmp").string();
}

std::optional<std::string> SidecarFinder::find(const std::string& photo_path) {
  const std::filesystem::path expected = sidecar_path(photo_path);
  if (is_regular_file(expected.string())) return expected.string();
  std::optional<std::string> key = case_key(expected.filename().string());
  if (!key) return std::nullopt;
  const std::string folder = expected.parent_path().string();
  auto listed = folders_.find(folder);
  if (listed == folders_.end()) listed = folders_.emplace(folder, list_sidecar_names(folder)).first;
  auto found = listed->second.find(*key);
  if (found == listed->second.end()) return std::nullopt;
  std::string path = (expected.parent_path() / found->second).string();
  if (!is_regular_file(path)) return std::nullopt;
  return path;
}

std::optional<std::string> find_sidecar(const std::string& photo_path) {
  return SidecarFinder().find(photo_path);
}

std::string sidecar_to_write(const std::string& photo_path) {
  return find_sidecar(photo_path).value_or(sidecar_path(photo_path));
}

}  // namespace phorvex
