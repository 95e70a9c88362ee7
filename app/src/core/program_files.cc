#include "app/src/core/program_files.h"

#include <sys/stat.h>

#include <system_error>
#include <vector>

#include "app/platform/paths.h"
#include "app/src/core/error.h"
#include "app/src/core/file_identity.h"

namespace fs = std::filesystem;

namespace phorvex {

namespace {

struct ProgramFile {
  fs::path path;
  const char* what;
};

std::vector<ProgramFile> program_files() {
  const std::string catalog = catalog_file().string();
  return {
      {catalog, "the catalog that holds your library"},
      {catalog + "-wal", "the write-ahead log of the catalog that holds your library"},
      {catalog + "-shm", "the shared-memory index of the catalog that holds your library"},
      {catalog + "-journal", "the journal of the catalog that holds your library"},
      {paths::quicklook_defaults_file(), "the settings of the preview"},
      {paths::plugin_registry_file(), "the settings of the preview plug-ins"},
  };
}

std::vector<ProgramFile> program_folders() {
  return {
      {thumbnail_folder(), "the thumbnail folder"},
      {paths::app_data_dir() / "exports", "the export work folder"},
  };
}

bool reaches(const std::set<std::string>& keys, const fs::path& own) {
  return same_file(keys, file_identity_keys(own.string()));
}

// The names a file written at `path` may be created under: the path itself and, through each
// symbolic link in its last component, the path that link names, whether or not it leads anywhere
// yet (a dangling link is written through, and its target created).
std::vector<fs::path> landing_names(const std::string& path) {
  std::vector<fs::path> names{fs::path(path)};
  fs::path at(path);
  for (int hop = 0; hop < 40; ++hop) {
    std::error_code ec;
    if (!fs::is_symlink(at, ec)) break;
    const fs::path target = fs::read_symlink(at, ec);
    if (ec) break;
    at = target.is_absolute() ? target : at.parent_path() / target;
    names.push_back(at);
  }
  return names;
}

bool same_folder(const fs::path& a, const fs::path& b) {
  struct stat sa {}, sb {};
  const fs::path fa = a.empty() ? fs::path(".") : a;
  return ::stat(fa.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// Whether one of `names` is the name of the program's file `own` in its folder: the name is the
// program's whether or not a file is there now (SQLite makes its journal when it needs one).
bool named_as(const std::vector<fs::path>& names, const fs::path& own) {
  for (const fs::path& name : names) {
    if (name.filename() == own.filename() && same_folder(name.parent_path(), own.parent_path())) return true;
  }
  return false;
}

// The folder a file written at `path` lands in, links followed.
fs::path landing_folder(const std::string& path) {
  std::error_code ec;
  fs::path resolved = fs::weakly_canonical(fs::path(path), ec);
  if (ec) resolved = path;
  return resolved.parent_path();
}

}  // namespace

fs::path catalog_file() { return paths::app_data_dir() / "catalog.sqlite"; }

fs::path thumbnail_folder() { return paths::app_data_dir() / "thumbnails"; }

std::optional<std::string> program_file_at(const std::string& path) {
  const std::set<std::string> keys = file_identity_keys(path);
  const std::vector<fs::path> names = landing_names(path);
  for (const ProgramFile& file : program_files()) {
    if (reaches(keys, file.path) || named_as(names, file.path)) return std::string(file.what);
  }
  const std::set<std::string> folder_keys = file_identity_keys(landing_folder(path).string());
  for (const ProgramFile& folder : program_folders()) {
    if (reaches(keys, folder.path)) return std::string(folder.what);
    if (reaches(folder_keys, folder.path)) return std::string("in ") + folder.what;
  }
  return std::nullopt;
}

void refuse_program_file(const std::string& path, const std::string& failure) {
  if (std::optional<std::string> what = program_file_at(path)) {
    throw Error(failure + ": " + path + " is " + *what + "; choose another file");
  }
}

void refuse_program_folder(const std::string& folder) {
  const std::set<std::string> keys = file_identity_keys(folder);
  std::optional<std::string> what;
  if (reaches(keys, paths::app_data_dir())) {
    what = "the folder that holds the catalog of your library";
  } else {
    for (const ProgramFile& own : program_folders()) {
      if (reaches(keys, own.path)) what = own.what;
    }
    for (const ProgramFile& own : program_files()) {
      if (reaches(keys, own.path)) what = own.what;
    }
  }
  if (what) throw Error("The export destination " + folder + " is " + *what + "; choose another folder");
}

}  // namespace phorvex
