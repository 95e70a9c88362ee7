#include "app/src/import/rescan.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "app/platform/quit_request.h"
#include "app/platform/user_messages.h"
#include "app/platform/regular_file.h"
#include "app/src/catalog/rename_journal.h"
#include "app/src/exiftool/metadata_reader.h"
#include "app/src/import/photo_paths.h"
#include "app/src/thumbnails/thumbnail_maker.h"

namespace phorvex {

namespace {

struct RescanTotals {
  uint64_t updated = 0;
  uint64_t failed = 0;
  std::vector<FileFailure> failures;
  std::vector<std::string> scanned_roots;
  std::vector<std::string> skipped_roots;
  uint64_t scanned = 0;  // files read, over the roots begun
  uint64_t total = 0;    // files walked, over the roots begun
  bool stopped = false;  // a request to stop ended the rescan early
};

bool reachable(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool really_gone(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return false;
  return errno == ENOENT || errno == ENOTDIR;
}

// The photos below `root` whose path is still there but no longer a regular file (a folder, a
// FIFO, a socket, a device put in its place, or a loop of links): the walk does not see them and
// pruning keeps them, so they are named here. Files that are really gone are pruning's.
std::vector<FileFailure> photos_not_regular_files(Db& db, const std::string& root) {
  std::vector<FileFailure> failures;
  Statement select = db.prepare("SELECT path FROM photos");
  while (select.step()) {
    std::string path;
    try {
      path = select.get_text(0);
    } catch (const Error&) {
      continue;
    }
    if (!path_is_within(path, root)) continue;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
      if (!S_ISREG(st.st_mode)) failures.push_back({path, not_a_regular_file_message(path)});
    } else if (errno != ENOENT && errno != ENOTDIR) {
      failures.push_back({path, system_error_message(errno, path)});
    }
  }
  return failures;
}

// Rescans one root as stored in `folders` and adds its counts.
void rescan_root(Db& db, Shell& shell, const std::string& root, const BatchReader& read,
                 RescanTotals& totals) {
  const std::string normalized = normalized_path(root);
  ImportCounts counts = import_tree(db, shell, normalized, normalized, read);
  totals.updated += counts.written;
  totals.failed += counts.failed;
  totals.scanned += counts.scanned;
  totals.total += counts.total;
  std::set<std::string> named;
  for (FileFailure& f : counts.failures) {
    named.insert(f.path);
    totals.failures.push_back(std::move(f));
  }
  if (counts.stopped) {
    // What was read is committed; the rest of the root waits for the next rescan.
    totals.stopped = true;
    return;
  }
  for (FileFailure& f : photos_not_regular_files(db, root)) {
    if (named.count(f.path)) continue;  // it changed while the batch was read: named there
    ++totals.failed;
    totals.failures.push_back(std::move(f));
  }
  totals.scanned_roots.push_back(root);
}

nlohmann::ordered_json rescan_answer(const RescanTotals& totals, const std::vector<int64_t>& removed) {
  nlohmann::ordered_json answer;
  answer["updated"] = totals.updated;
  answer["removed"] = static_cast<uint64_t>(removed.size());
  answer["removedIds"] = removed;
  answer["failed"] = totals.failed;
  answer["skippedRoots"] = totals.skipped_roots;
  answer["failures"] = answer_failures(totals.failures);
  if (totals.stopped) answer["stopped"] = stopped_after("rescan", totals.scanned, totals.total, "files");
  return answer;
}

// Pruning looks only below the roots rescanned to their end: a stopped rescan removes nothing.
std::vector<int64_t> prune_scanned(Db& db, const RescanTotals& totals,
                                   const std::filesystem::path& thumbnails_dir) {
  if (totals.stopped) return {};
  return prune_missing_photos(db, totals.scanned_roots, thumbnails_dir);
}

}  // namespace

std::vector<int64_t> prune_missing_photos(Db& db, const std::vector<std::string>& roots,
                                          const std::filesystem::path& thumbnails_dir) {
  struct Row {
    int64_t id;
    std::string path;
  };
  std::vector<Row> rows;
  Statement select = db.prepare("SELECT id, path FROM photos");
  while (select.step()) {
    try {
      rows.push_back({select.get_int64(0), select.get_text(1)});
    } catch (const Error&) {
      // A row that can't be read is left out.
    }
  }

  // A photo whose rename could not be settled yet may be under either name: it stays.
  std::set<int64_t> renaming;
  Statement journal = db.prepare("SELECT photo_id FROM photo_renames");
  while (journal.step()) renaming.insert(journal.get_int64(0));

  std::vector<int64_t> removed;
  for (const Row& row : rows) {
    if (renaming.count(row.id)) continue;
    bool covered = false;
    for (const std::string& root : roots) covered = covered || path_is_within(row.path, root);
    if (!covered || !really_gone(row.path)) continue;
    db.prepare("DELETE FROM photos WHERE id = ?1").bind(1, row.id).run();
    delete_cached_thumbnail(thumbnails_dir, row.id, row.path);
    removed.push_back(row.id);
  }
  return removed;
}

nlohmann::ordered_json rescan_folder_with(Shell& shell, CatalogState& state, int64_t folder_id,
                                          const BatchReader& read) {
  return state.db.with([&](Db& db) {
    // A rename cut short by a crash is finished or rolled back first, so its photo is read and
    // kept under the name its file has.
    settle_unfinished_renames(db);
    Statement select = db.prepare("SELECT path FROM folders WHERE id = ?1");
    select.bind(1, folder_id);
    const std::string root = query_row(select, [](Statement& row) { return row.get_text(0); });
    RescanTotals totals;
    if (!reachable(root)) {
      totals.skipped_roots.push_back(root);
      return rescan_answer(totals, {});
    }
    rescan_root(db, shell, root, read, totals);
    return rescan_answer(totals, prune_scanned(db, totals, state.thumbnails_dir));
  });
}

nlohmann::ordered_json rescan_library_with(Shell& shell, CatalogState& state, const BatchReader& read) {
  return state.db.with([&](Db& db) {
    settle_unfinished_renames(db);
    std::vector<std::string> roots;
    Statement select = db.prepare("SELECT path FROM folders WHERE parent_id IS NULL");
    while (select.step()) {
      try {
        roots.push_back(select.get_text(0));
      } catch (const Error&) {
        // A row whose path can't be read is left out.
      }
    }
    RescanTotals totals;
    for (const std::string& root : roots) {
      if (!reachable(root)) {
        totals.skipped_roots.push_back(root);
        continue;
      }
      if (quit_requested()) totals.stopped = true;
      if (totals.stopped) break;
      rescan_root(db, shell, root, read, totals);
    }
    return rescan_answer(totals, prune_scanned(db, totals, state.thumbnails_dir));
  });
}

nlohmann::ordered_json rescan_folder(Shell& shell, CatalogState& state, int64_t folder_id) {
  return rescan_folder_with(shell, state, folder_id, read_batch_outcomes);
}

nlohmann::ordered_json rescan_library(Shell& shell, CatalogState& state) {
  return rescan_library_with(shell, state, read_batch_outcomes);
}

}  // namespace phorvex
