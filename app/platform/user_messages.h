// user_messages: the one table of the program's own words for failures that come from below it
// (the system's error numbers, SQLite's result codes, ExifTool's complaints). A command that
// reports such a failure takes its sentence from here, never the raw text, so the page always
// reads why something failed and, where a disk is the cause, which disk.
// Thread-safety: pure functions over their arguments and the file system (the disk of a path is
// looked up in the mount table); any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace phorvex {

// Fixed sentences, usable where nothing but a constant can be linked.
inline constexpr const char* kFileGoneMessage = "the file is gone";
inline constexpr const char* kSymlinkLoopMessage = "the file is a symbolic link loop";
inline constexpr const char* kCatalogInUseMessage = "the catalog is in use by another program";
inline constexpr const char* kProcLinkMessage =
    "the file is a link into the system's process table (/proc), not a photo";
inline constexpr const char* kFifoMessage = "the file is a named pipe, not a photo";
inline constexpr const char* kDeviceMessage = "the file is a device, not a photo";
inline constexpr const char* kSocketMessage = "the file is a socket, not a photo";
inline constexpr const char* kFolderNotFileMessage = "it is a folder, not a file";
// A link where only a file itself is taken (the program's own files, copies it made).
inline constexpr const char* kLinkNotFollowedMessage =
    "a symbolic link stands where the file should be";
// A path from the file system (a dialog's answer) that the page could not hold as text.
inline constexpr const char* kPathNotUtf8 = "the path is not valid UTF-8";

// "No space left on device: the disk at MOUNT is full", MOUNT the disk holding `path`.
std::string disk_full_message(const std::string& path);

// "the disk at MOUNT can only be read", MOUNT the disk holding `path`.
std::string read_only_disk_message(const std::string& path);

// The words for a system error number met while working on `path` (a gone file or a missing
// folder, a loop, a full or read-only disk, a refused permission, ...). Numbers without words of
// their own keep the system's description, said as the system's answer.
std::string system_error_message(int error_number, const std::string& path);

// What kind of thing is at `path` when it is not something a photo can be: a symbolic link loop,
// a link into /proc, a named pipe, a device or a socket (links followed). None for a regular
// file, a folder, a missing path or one whose status can't be read.
std::optional<std::string> not_a_photo_file(const std::string& path);

// The words for an argument of a page call whose text is not valid UTF-8: the argument is named
// ("the argument `title` is not valid UTF-8"); an empty name means an argument's own name.
std::string argument_not_utf8_message(std::string_view argument);

// ExifTool's complaint about writing `target` in the program's words, when it is one the table
// knows (a file it couldn't create or replace on a read-only or full disk, a missing file);
// none otherwise.
std::optional<std::string> exiftool_write_message(std::string_view complaint,
                                                  const std::string& target);

// ExifTool's complaint about `target` (what a run that failed printed: its "Error: ..." and
// "Warning: ..." lines, perhaps after "exiftool failed: ") in the program's words: the write
// failures above, a file whose content is not the kind its name says, a broken XMP block; any
// other complaint is said as ExifTool's answer, without its markers or the file's path.
std::string exiftool_complaint_message(std::string_view complaint, const std::string& target);

// A keyword list longer than a photo can take: "The list gives 100000 keywords, but a photo takes
// at most 1000."
std::string too_many_keywords_message(size_t given, size_t most);

}  // namespace phorvex
