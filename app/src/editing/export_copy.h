// Export copies. A copy is made and worked on (sidecar merged, metadata stripped, read back) in a
// private work folder of the application (app data folder + "exports", mode 0700) under a hidden
// temporary name (".phorvex-export-PID-XXXXXX.EXT"), never in the destination. Only the finished
// copy goes there: into a file without a name (O_TMPFILE) that gets its free name ("IMG_1.JPG",
// "IMG_1 (2).JPG", ...) by a link that never replaces an existing entry, so a crash leaves
// nothing in the destination. Where the destination's file system has no unnamed files, the
// finished copy is renamed there when the work folder is on the same disk, else written under a
// hidden temporary name there first. When the private work folder can't be written (a full or
// read-only home), the copy is worked on in a hidden private folder of the export's own in the
// disk's own folder of this user's at its top (".phorvex-exports-UID/.phorvex-work-…"; in the
// destination itself when that can't be made), on the destination's disk, where the start-up
// finds it by name without anything kept at home. Names record the process that made them by its
// id and start time; copies and work folders of a process that is gone (or ended and
// not yet reaped, or whose id now belongs to another) are removed by the next export into that
// folder and at start-up (see export_photos.h); the process removes its own when it exits.
// Thread-safety: the temporary copies of this process are kept in one locked process-wide list;
// the caller serialises the publishing of copies into one folder.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <sys/types.h>
#include <string>

#include "app/src/core/error.h"

namespace phorvex {

// A copy that failed because the folder it was written in refused it (full, read-only, not
// writable), not because of the photo; the message is the one a failed copy gives.
class WorkFolderUnwritable : public Error {
 public:
  using Error::Error;
};

// The stem and the extension (text after the last dot) of a file name; a name whose only dot is
// its first character has no extension.
struct NameParts {
  std::string stem;
  std::optional<std::string> extension;
};
NameParts name_parts(const std::string& filename);

// "{stem} ({n}).{extension}", or "{stem} ({n})" without extension.
std::string numbered_name(const NameParts& parts, int64_t n);

// When process `pid` started, in clock ticks since boot (0 where the system can't say), or
// nullopt when there is no such process or it has ended and only waits to be reaped (a zombie).
std::optional<unsigned long long> process_start_time(pid_t pid);

// True for a name temporary_copy gives.
bool is_temporary_copy_name(const std::string& name);

// The private folder copies are worked on in: the app data folder + "exports".
std::filesystem::path export_work_dir();

// The folder of this user's export work at the top of the disk that holds `dir`
// ("TOP/.phorvex-exports-UID"), whether it exists or not; none when the disk's top can't be found.
std::optional<std::string> disk_work_folder(const std::string& dir);

// Makes a new hidden private work folder (mode 0700) on the disk of `dest_dir`, for exports whose
// private work folder can't be written: in the disk's work folder (made when missing), or in
// `dest_dir` itself when that can't be used; answers its path. Throws Error("couldn't copy file:
// REASON").
std::string fallback_work_dir(const std::string& dest_dir);

// Removes a folder fallback_work_dir made, with what is in it, and the disk's work folder when it
// was the last one there.
void remove_fallback_work_dir(const std::string& work);

// Start-up: removes from the work folder at the top of every mounted disk (the kernel's own file
// systems aside) the work folders of exports whose processes are gone, then that folder when
// nothing else is in it. Needs nothing at home: an export that had no room there is found.
void remove_stale_disk_work_folders();

// Whether the disk of `dir` has room for a copy of `source` and ExifTool's rewrite of it (true
// when either can't be asked).
bool has_room_for(const std::string& dir, const std::string& source);

// Copies `source` into `dir` (created, mode 0700, when it is the work folder and missing) under a
// new hidden temporary name that keeps the extension of `filename` (ExifTool tells some formats
// apart by it); answers the copy's path. A copy that fails midway is removed.
// Throws Error("couldn't copy file: REASON"), WorkFolderUnwritable when `dir` refused it; a full
// disk is named: "couldn't copy file: No space left on device (the disk at MOUNT is full)".
std::string temporary_copy(const std::string& source, const std::string& dir, const std::string& filename);

// Puts the finished copy `work` into `dest_dir` as `filename`, or as the first numbered name
// (from 2 on) that is neither in `used` nor an existing entry of the folder, without ever
// replacing an entry that appears meanwhile, and removes `work`. Adds the chosen name to `used`
// and answers it. Throws Error("couldn't copy file: REASON"); `work` is then removed too.
std::string publish_copy(const std::string& work, const std::string& dest_dir, const std::string& filename,
                         std::set<std::string>& used);

// publish_copy for a folder whose file system has no unnamed files: the finished copy is renamed
// into it when `work` is on the same disk, else copied under a hidden temporary name there first.
std::string publish_by_rename(const std::string& work, const std::string& dest_dir, const std::string& filename,
                              std::set<std::string>& used);

// Removes a temporary copy (and what an ExifTool run on it may have left beside it).
void remove_temporary_copy(const std::string& temporary);

// Removes the temporary copies in `dir` that no running export is working on: those of processes
// that are gone, and this process's own (its exports run one at a time, and this is called before
// one starts or at start-up); and the hidden work folders in it of such exports, with their copies.
void remove_stale_temporary_copies(const std::string& dir);

// Removes every temporary copy this process still has; runs when the process exits.
void remove_own_temporary_copies();

}  // namespace phorvex
