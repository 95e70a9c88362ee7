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
// Text sent with a NUL character: no file name, path or tag can hold one.
inline constexpr const char* kTextHoldsNul =
    "the text holds a NUL character (U+0000), which no name, path or value may hold";
// A whole number beyond what an id or a count can be.
inline constexpr const char* kNumberTooLarge =
    "the number is too large: ids and counts are whole numbers of at most 64 bits";
// How many numbered names ("NAME (2)", "NAME (3)", ...) a search for a free name tries.
inline constexpr int kFreeNameTries = 10000;

// Text the user sent, as a message shows it: whole when short, otherwise its first 200 or so
// characters (cut between characters) and "…".
std::string echoed(std::string_view text);

// "no free name for NAME in FOLDER: it and its numbered names up to (N) are all taken".
std::string no_free_name_message(std::string_view name, std::string_view folder);

// A new file name that ExifTool's backup copies use ("IMG_1.jpg_original"): a file under such a
// name is taken for the backup of the file without the ending.
std::string backup_name_refused_message(const std::string& name);

// A new file name whose sidecar (or the name itself, for an .xmp name) is already another file's:
// `sidecar` and `owner` are file names in the photo's folder.
std::string sidecar_belongs_to_other_message(const std::string& name, const std::string& sidecar,
                                             const std::string& owner);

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

// What is at `path` when it is there but is not a regular file: "a named pipe", "a folder",
// "a device", "a socket", "a link into the system's process table (/proc)" (links followed), or
// "part of the system's process table (/proc)" for a file that lives in /proc; none otherwise.
std::optional<std::string> special_file_kind(const std::string& path);

// "PATH is a named pipe, not a file", one sentence per kind above, for a path where a file to
// read or write was expected (PATH echoed as above); "PATH is not a file" when the kind can't be
// told any more.
std::string not_a_file_message(const std::string& path);

// "PATH is a named pipe, not a folder" (or a file, a device, ...) for a path where a folder was
// expected and something else is; none when nothing is there or it is a folder.
std::optional<std::string> not_a_folder_message(const std::string& path);

// The words for an argument of a page call whose text is not valid UTF-8: the argument is named
// ("the argument `title` is not valid UTF-8"); an empty name means an argument's own name.
std::string argument_not_utf8_message(std::string_view argument);

// ExifTool's complaint about writing `target` in the program's words, when it is one the table
// knows (a file it couldn't create or replace on a read-only or full disk, a missing file);
// none otherwise.
std::optional<std::string> exiftool_write_message(std::string_view complaint,
                                                  const std::string& target);

// ExifTool's warnings and errors (its "Warning: ..." and "Error: [minor] ..." lines, perhaps after
// "exiftool failed: ") about `target`, each said once in the program's words and joined by "; ".
// Empty when there is no complaint.
std::string exiftool_words(std::string_view complaint, const std::string& target);

// ExifTool's complaint about `target` (what a run that failed printed: its "Error: ..." and
// "Warning: ..." lines, perhaps after "exiftool failed: ") in the program's words: the write
// failures above, a file whose content is not the kind its name says, a broken XMP block; any
// other complaint is said as ExifTool's answer, without its markers or the file's path.
std::string exiftool_complaint_message(std::string_view complaint, const std::string& target);

// A keyword list longer than a photo can take: "The list gives 100000 keywords, but a photo takes
// at most 1000."
std::string too_many_keywords_message(size_t given, size_t most);

}  // namespace phorvex
