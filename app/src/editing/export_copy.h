// Export copies: a copy is made under a hidden temporary name in the destination folder
// (".phorvex-export-PID-XXXXXX.EXT"), worked on there, and only then published under a free
// name ("IMG_1.JPG", "IMG_1 (2).JPG", ...) by a rename that never replaces an existing entry. A
// copy that fails, or an export that is killed, leaves only temporary names behind: the next
// export into the folder removes those of processes that are gone, and the process removes its
// own when it exits.
// Thread-safety: the temporary copies of this process are kept in one locked process-wide list;
// the caller serialises the publishing of copies into one folder.
#pragma once

#include <optional>
#include <set>
#include <string>

namespace phorvex {

// The stem and the extension (text after the last dot) of a file name; a name whose only dot is
// its first character has no extension.
struct NameParts {
  std::string stem;
  std::optional<std::string> extension;
};
NameParts name_parts(const std::string& filename);

// "{stem} ({n}).{extension}", or "{stem} ({n})" without extension.
std::string numbered_name(const NameParts& parts, int64_t n);

// True for a name temporary_copy gives.
bool is_temporary_copy_name(const std::string& name);

// Copies `source` into `dest_dir` under a new hidden temporary name that keeps the extension of
// `filename` (ExifTool tells some formats apart by it); answers the copy's path. A copy that
// fails midway is removed. Throws Error("couldn't copy file: REASON").
std::string temporary_copy(const std::string& source, const std::string& dest_dir, const std::string& filename);

// Renames the temporary copy `temporary` in `dest_dir` to `filename`, or to the first numbered
// name (from 2 on) that is neither in `used` nor an existing entry of the folder, without ever
// replacing an entry that appears meanwhile. Adds the chosen name to `used` and answers it.
// Throws Error("couldn't copy file: REASON"); the temporary copy is then removed.
std::string publish_copy(const std::string& temporary, const std::string& dest_dir, const std::string& filename,
                         std::set<std::string>& used);

// Removes a temporary copy (and what an ExifTool run on it may have left beside it).
void remove_temporary_copy(const std::string& temporary);

// Removes the temporary copies in `dest_dir` that no running export is working on: those of
// processes that are gone, and this process's own (its exports into one folder run one at a
// time, and this is called before one starts).
void remove_stale_temporary_copies(const std::string& dest_dir);

// Removes every temporary copy this process still has; runs when the process exits.
void remove_own_temporary_copies();

}  // namespace phorvex
