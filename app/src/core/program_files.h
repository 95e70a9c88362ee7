// The program's own data files: the catalog (with SQLite's -wal, -shm and -journal beside it), the
// thumbnail folder, the export work folder and the settings files, where paths.h puts them. No
// output the user points somewhere (a CSV text, a contact sheet, an export folder) may land on one
// of them. They are told apart by file identity (device and inode, see file_identity.h), so a
// symbolic link, a hard link or another spelling of the path is found as well; the files are also
// known by their names in their folders, existing or not, so that a link left at one of those
// names (dangling or not), or a link to one, is never written through.
// Thread-safety: reads the environment and the file system only; safe from any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace phorvex {

// The catalog file: app_data_dir()/catalog.sqlite.
std::filesystem::path catalog_file();

// The thumbnail folder: app_data_dir()/thumbnails.
std::filesystem::path thumbnail_folder();

// What `path` is when writing a file there would write over one of the program's files, or put a
// file into one of its folders ("the catalog that holds your library"); none otherwise.
std::optional<std::string> program_file_at(const std::string& path);

// Refuses an output file at one of the program's files: throws Error("FAILURE: PATH is WHAT;
// choose another file").
void refuse_program_file(const std::string& path, const std::string& failure);

// Refuses a destination folder that is one of the program's folders (its data folder, the
// thumbnail folder, the export work folder) or files: throws Error("The export destination PATH
// is WHAT; choose another folder").
void refuse_program_folder(const std::string& folder);

}  // namespace phorvex
