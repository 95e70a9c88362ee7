#include "app/src/import/import_folder.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "app/platform/quit_request.h"
#include "app/platform/user_messages.h"
#include "app/src/catalog/rename_journal.h"
#include "app/src/exiftool/metadata_reader.h"
#include "app/src/import/photo_paths.h"
#include "app/src/import/removed_edits.h"

namespace phorvex {

std::string import_root(const std::string& path) {
  if (path.empty() || path.front() != '/') {
    throw Error("The import path must be absolute: " + echoed(path));
  }
  std::string root = normalized_path(path);
  struct stat st;
  if (::stat(root.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    root = parent_path(root).value_or(root);
  }
  if (root == "/") throw Error("The whole disk can't be imported; choose a folder");
  return root;
}

namespace {

// A folder that is gone (its disk unmounted, say) or cannot be listed is an error, not an import
// of nothing: the undo of a folder's removal imports a remembered path and must say why nothing
// came back.
void check_readable(const std::string& start) {
  struct stat st;
  int failed = ::stat(start.c_str(), &st) != 0 ? errno : 0;
  // A pipe, a device or a socket holds no photos: the import says what it is instead of
  // answering an import of nothing.
  if (failed == 0 && !S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) {
    const std::optional<std::string> kind = special_file_kind(start);
    throw Error("Can't import " + echoed(start) + ": it is " + kind.value_or("not a folder") +
                (kind ? ", not a folder or a photo" : ""));
  }
  if (failed == 0 && S_ISDIR(st.st_mode)) {
    if (DIR* dir = ::opendir(start.c_str())) {
      ::closedir(dir);
    } else {
      failed = errno;
    }
  }
  if (failed != 0) throw Error("Can't read " + echoed(start) + ": " + system_error_message(failed, start));
}

}  // namespace

nlohmann::ordered_json import_folder_with(Shell& shell, CatalogState& state, const std::string& path,
                                          const BatchReader& read) {
  const std::string root = import_root(path);
  const std::string start = normalized_path(path);  // a file path walks just that file
  check_readable(start);
  return state.db.with([&](Db& db) {
    // A photo whose rename was cut short gets its row under the file's name before the walk could
    // add that file as a new photo.
    settle_unfinished_renames(db);
    ImportCounts counts = import_tree(db, shell, start, root, read);
    reapply_removed_edits(db, start);
    nlohmann::ordered_json answer;
    answer["imported"] = counts.written;
    answer["skipped"] = 0;
    answer["failed"] = counts.failed;
    answer["failures"] = answer_failures(counts.failures);
    if (counts.stopped) answer["stopped"] = stopped_after("import", counts.scanned, counts.total, "files");
    return answer;
  });
}

nlohmann::ordered_json import_folder(Shell& shell, CatalogState& state, const std::string& path) {
  return import_folder_with(shell, state, path, read_batch_outcomes);
}

}  // namespace phorvex
