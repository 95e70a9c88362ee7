/*
 * Picks the files that travel with a photo by checking the disk for its backup and sidecar, then
 * testing the sidecar against its folder's other names. Both claim tests share claims(), but one
 * reads the folder afresh while CompanionFinder answers from listings kept in folders_. Those
 * listings are never refreshed, so left() has to follow each departure before the next
 * companions() call. Doubt counts as a claim, which leaves the sidecar where it is.
 */
#include "app/src/trash/companion_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

#include "app/src/exiftool/metadata_reader.h"

namespace fs = std::filesystem;

namespace phorvex {

namespace {

bool is_regular_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The size check comes first because the subtraction would wrap around on a shorter extension. For
// "IMG_1.CR2_original" the extension is ".CR2_original", which matches.
bool ends_with_original(const std::string& extension) {
  static const std::string suffix = "_original";
  return extension.size() >= suffix.size() &&
         extension.compare(extension.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Whether the folder entry `name` claims the sidecar `side` of the photo `photo` (both in the
// entry's folder): same stem, neither the sidecar nor the photo, not a backup.
bool claims(const fs::path& folder, const std::string& name, const fs::path& side, const fs::path& photo) {
  const fs::path entry = folder / name;
  if (entry.compare(side) == 0 || entry.compare(photo) == 0) return false;
  return !ends_with_original(fs::path(name).extension().string());
}

}  // namespace

bool sidecar_is_claimed_now(const std::string& sidecar, const std::string& photo_path) {
  const fs::path side(sidecar);
  const fs::path folder = side.parent_path();
  const std::string stem = side.stem().string();
  if (folder.empty() || stem.empty()) return true;
  const fs::path photo(photo_path);
  // A rename looks at its folder once a photo: a plain pass over the names, with only those that
  // begin with the stem looked at closely.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return true;
  for (;;) {
    // readdir returns null both at the end and on an error; only errno, cleared beforehand, tells
    // them apart.
    errno = 0;
    const struct dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) return errno != 0;
    const std::string_view name(entry->d_name);
    if (!name.starts_with(stem)) continue;
    // The prefix alone is not enough: "IMG_10.jpg" begins with "IMG_1", but its stem is "IMG_10".
    if (fs::path(name).stem() == stem && claims(folder, std::string(name), side, photo)) return true;
  }
}

CompanionFinder::Listing& CompanionFinder::listing(const std::string& folder) {
  auto [it, added] = folders_.try_emplace(folder);
  // A failed listing is remembered too, still marked incomplete, so the folder is not tried again.
  if (!added) return it->second;
  Listing& l = it->second;
  std::error_code ec;
  fs::directory_iterator entries(folder, ec);
  if (ec) return l;
  for (; entries != fs::directory_iterator(); entries.increment(ec)) {
    if (ec) return l;
    const fs::path name = entries->path().filename();
    l.by_stem[name.stem().string()].push_back(name.string());
  }
  // A failed increment turns the iterator into the end iterator, so the loop can finish without
  // reaching its own check of ec.
  l.complete = !ec;
  return l;
}

bool CompanionFinder::sidecar_is_claimed(const std::string& sidecar, const std::string& photo_path) {
  const fs::path side(sidecar);
  const fs::path folder = side.parent_path();
  const std::string stem = side.stem().string();
  if (folder.empty() || stem.empty()) return true;
  const Listing& l = listing(folder.string());
  if (!l.complete) return true;
  auto it = l.by_stem.find(stem);
  if (it == l.by_stem.end()) return false;
  const fs::path photo(photo_path);
  for (const std::string& name : it->second) {
    if (claims(folder, name, side, photo)) return true;
  }
  return false;
}

std::vector<std::string> CompanionFinder::companions(const std::string& photo_path) {
  std::vector<std::string> files;
  const std::string backup = photo_path + "_original";
  if (is_regular_file(backup)) files.push_back(backup);
  const std::string sidecar = sidecar_to_write(photo_path);
  if (is_regular_file(sidecar) && !sidecar_is_claimed(sidecar, photo_path)) files.push_back(sidecar);
  return files;
}

void CompanionFinder::left(const std::string& path) {
  const fs::path p(path);
  auto folder = folders_.find(p.parent_path().string());
  // A folder not listed yet needs no update, since its first listing will already lack the file.
  // The lookup compares path text, so the folder must be spelled as it was when listed.
  if (folder == folders_.end()) return;
  auto names = folder->second.by_stem.find(p.stem().string());
  if (names == folder->second.by_stem.end()) return;
  auto& list = names->second;
  list.erase(std::remove(list.begin(), list.end(), p.filename().string()), list.end());
}

}  // namespace phorvex
