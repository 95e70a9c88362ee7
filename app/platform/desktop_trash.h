// The desktop's Trash, as file managers and `trash-list` read it: files on the home's file system
// go to $XDG_DATA_HOME/Trash, files on another mount to that mount's own Trash at its top folder
// ($topdir/.Trash/$uid when the administrator made a sticky, non-link .Trash there, else
// $topdir/.Trash-$uid). The top folder is found from the file's real folder (links resolved) in
// the mount table, so a photo folder reached through a link, or a folder below a mount's top,
// never gets a Trash of its own. When the mount's Trash can't be used (a read-only card, a
// .Trash-$uid that isn't this user's folder), the file goes to the home's Trash instead, copied
// across and then removed. Each item is a `files/NAME` entry beside its `info/NAME.trashinfo`
// record of where it came from and when. Unlike the desktop's own trash call, these functions
// say where an item went, which putting it back needs.
// Thread-safety: any thread, no shared state; concurrent calls never take the same NAME (the
// .trashinfo file is created exclusively before anything moves, and moves never replace).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace phorvex {

// Moves the file, link or folder at `path` (not following a final link) into the Trash of its
// file system and answers the path of the item under `files/`. Throws Error with the system's
// text when the item can't be moved; nothing is left behind then.
std::string move_to_trash(const std::string& path);

// Moves a trashed item at `trashed_path` back to `original_path` without ever replacing anything
// there, and removes the item's .trashinfo record. Answers 0, or the errno of the failure (EEXIST
// when something, even a dangling link, is at `original_path`).
int put_back_from_trash(const std::string& trashed_path, const std::string& original_path);

// Removes the trashed file or link at `trashed_path` for good, with its .trashinfo record (an item
// that is a copy of a file already back in its place). Answers 0 or the errno.
int discard_from_trash(const std::string& trashed_path);

// Renames `from` to `to` unless something exists at `to` (EEXIST). Uses the kernel's no-replace
// rename, or where the file system refuses that flag, a check followed by a plain rename.
// Answers 0 or the errno.
int rename_no_replace(const std::string& from, const std::string& to);

// rename_no_replace, and between two file systems (EXDEV) for a file or a link: a copy created
// exclusively at `to` (content, permissions and times), then `from` removed. A failed copy or
// removal removes the copy again. Answers 0 or the errno; folders are not copied (EXDEV).
int move_no_replace(const std::string& from, const std::string& to);

// Copies the file or link at `from` to `to` unless something exists at `to` (EEXIST): content,
// permissions and times. Answers 0 or the errno; a failed copy leaves nothing at `to`.
int copy_no_replace(const std::string& from, const std::string& to);

// The home's Trash folder, $XDG_DATA_HOME/Trash (it may not exist yet).
std::filesystem::path home_trash_dir();

// Whether a folder name is one the desktop keeps trashed files under at a disk's top: ".Trash"
// (shared, one folder per user inside) or ".Trash-" followed by a user id.
bool is_trash_folder_name(std::string_view name);

// The system's text of an errno value ("No such file or directory").
std::string system_error_text(int err);

}  // namespace phorvex
