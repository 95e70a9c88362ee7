#include "app/src/import/photo_walk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <optional>

#include "app/platform/desktop_trash.h"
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

// A folder's identity, to know the home's Trash whatever path reaches it.
struct FolderId {
  dev_t dev;
  ino_t ino;
};

std::optional<FolderId> folder_id(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  return FolderId{st.st_dev, st.st_ino};
}

std::optional<FolderId> home_trash_id() {
  try {
    return folder_id(home_trash_dir().string());
  } catch (const std::exception&) {
    return std::nullopt;  // no home folder: no home Trash to keep out
  }
}

// Trashed photos are not the library's: a disk's .Trash or .Trash-$uid folder and the home's
// Trash are never entered.
bool is_trash_folder(std::string_view name, const std::string& path,
                     const std::optional<FolderId>& home_trash) {
  if (is_trash_folder_name(name)) return true;
  if (!home_trash) return false;
  std::optional<FolderId> id = folder_id(path);
  return id && id->dev == home_trash->dev && id->ino == home_trash->ino;
}

}  // namespace

PhotoWalk walk_photos(const std::string& start) {
  PhotoWalk walk;
  struct stat st;
  if (::stat(start.c_str(), &st) != 0) return walk;
  if (S_ISREG(st.st_mode)) {
    keep_if_photo(start, walk);
    return walk;
  }
  if (!S_ISDIR(st.st_mode)) return walk;

  const std::optional<FolderId> home_trash = home_trash_id();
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
        if (is_trash_folder(name, path, home_trash)) break;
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
