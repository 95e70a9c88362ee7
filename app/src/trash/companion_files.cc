#include "app/src/trash/companion_files.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "app/src/exiftool/metadata_reader.h"

namespace fs = std::filesystem;

namespace phorvex {

namespace {

bool is_regular_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ends_with_original(const std::string& extension) {
  static const std::string suffix = "_original";
  return extension.size() >= suffix.size() &&
         extension.compare(extension.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Paths compared component by component ("a//b" and "a/b" are the same file name).
bool same_path(const fs::path& a, const fs::path& b) { return a.compare(b) == 0; }

bool is_leaving(const fs::path& entry, const std::set<std::string>& leaving) {
  for (const std::string& p : leaving) {
    if (same_path(entry, fs::path(p))) return true;
  }
  return false;
}

}  // namespace

bool sidecar_is_claimed(const std::string& sidecar, const std::set<std::string>& leaving) {
  const fs::path side(sidecar);
  const fs::path folder = side.parent_path();
  const std::string stem = side.stem().string();
  if (folder.empty() || stem.empty()) return true;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return true;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return true;
    const fs::path entry = it->path();
    if (same_path(entry, side)) continue;
    if (entry.stem().string() != stem) continue;
    if (ends_with_original(entry.extension().string())) continue;
    if (is_leaving(entry, leaving)) continue;
    return true;
  }
  return false;
}

std::vector<std::string> companion_files(const std::string& photo_path,
                                         const std::set<std::string>& leaving) {
  std::vector<std::string> files;
  const std::string backup = photo_path + "_original";
  if (is_regular_file(backup)) files.push_back(backup);
  const std::string sidecar = sidecar_path(photo_path);
  if (is_regular_file(sidecar) && !sidecar_is_claimed(sidecar, leaving)) files.push_back(sidecar);
  return files;
}

}  // namespace phorvex
