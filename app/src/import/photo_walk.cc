#include "app/src/import/photo_walk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>

#include "app/platform/desktop_trash.h"
#include "app/platform/paths.h"
#include "app/src/core/utf8.h"
#include "app/src/import/photo_paths.h"

namespace phorvex {

namespace {

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

struct OpenDir {
  DirHandle handle;
  std::string path;
};

void keep_if_photo(const std::string& path, PhotoWalk& walk) {
  if (!is_supported_photo(path)) return;
  if (is_valid_utf8(path)) {
    walk.files.push_back(path);
  } else {
    walk.invalid_names.push_back(path);
  }
}

// The entry's own type (links not followed); DT_UNKNOWN asks the file system.
unsigned char entry_type(const dirent* entry, const std::string& path) {
  if (entry->d_type != DT_UNKNOWN) return entry->d_type;
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return DT_UNKNOWN;
  if (S_ISDIR(st.st_mode)) return DT_DIR;
  if (S_ISREG(st.st_mode)) return DT_REG;
  return DT_UNKNOWN;
}

// A folder's identity, to know a folder whatever path reaches it.
struct FolderId {
  dev_t dev;
  ino_t ino;
  bool operator==(const FolderId&) const = default;
};

std::optional<FolderId> folder_id(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  return FolderId{st.st_dev, st.st_ino};
}

// Folders the walk never enters: the home's Trash (trashed photos are not the library's) and
// the program's own data folder (the catalog and the thumbnails it made).
struct KeptOut {
  std::optional<FolderId> home_trash;
  std::optional<FolderId> app_data;

  bool holds(const FolderId& id) const { return id == home_trash || id == app_data; }
};

KeptOut kept_out_folders() {
  KeptOut out;
  try {
    out.home_trash = folder_id(home_trash_dir().string());
  } catch (const std::exception&) {
    // No home folder: no home Trash to keep out.
  }
  try {
    out.app_data = folder_id(paths::app_data_dir().string());
  } catch (const std::exception&) {
    // No home folder: no data folder either.
  }
  return out;
}

// Whether the start lies in the program's data folder: its resolved path, or any folder above
// it, is that folder.
bool starts_in_app_data(const std::string& start, const KeptOut& kept_out) {
  if (!kept_out.app_data) return false;
  char resolved[PATH_MAX];
  if (!::realpath(start.c_str(), resolved)) return false;
  std::string path = resolved;
  while (true) {
    std::optional<FolderId> id = folder_id(path);
    if (id && *id == *kept_out.app_data) return true;
    std::optional<std::string> parent = parent_path(path);
    if (!parent || *parent == path) return false;
    path = std::move(*parent);
  }
}

// A disk's .Trash or .Trash-$uid folder, the home's Trash and the data folder are never entered.
bool is_kept_out(std::string_view name, const std::string& path, const KeptOut& kept_out) {
  if (is_trash_folder_name(name)) return true;
  if (!kept_out.home_trash && !kept_out.app_data) return false;
  std::optional<FolderId> id = folder_id(path);
  return id && kept_out.holds(*id);
}

}  // namespace

PhotoWalk walk_photos(const std::string& start) {
  PhotoWalk walk;
  struct stat st;
  if (::stat(start.c_str(), &st) != 0) return walk;
  const KeptOut kept_out = kept_out_folders();
  if (starts_in_app_data(start, kept_out)) return walk;
  if (S_ISREG(st.st_mode)) {
    keep_if_photo(start, walk);
    return walk;
  }
  if (!S_ISDIR(st.st_mode)) return walk;

  // Depth first, each directory entered where the listing meets it.
  std::vector<OpenDir> stack;
  if (DIR* dir = ::opendir(start.c_str())) stack.push_back({DirHandle(dir), start});
  while (!stack.empty()) {
    const dirent* entry = ::readdir(stack.back().handle.get());
    if (!entry) {
      stack.pop_back();
      continue;
    }
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string path = join_path(stack.back().path, name);
    switch (entry_type(entry, path)) {
      case DT_DIR:
        if (is_kept_out(name, path, kept_out)) break;
        if (DIR* dir = ::opendir(path.c_str())) stack.push_back({DirHandle(dir), std::move(path)});
        break;
      case DT_REG:
        keep_if_photo(path, walk);
        break;
      default:
        break;
    }
  }
  return walk;
}

}  // namespace phorvex
