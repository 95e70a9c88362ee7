// Writing a text the page produced (a CSV export) to a path the user chose.
// Thread-safety: touches no shared state; safe from any thread.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace phorvex {

// Command write_text_file: writes `content` to `path` exactly as received, with what a plain
// write does for the user: an existing file they may not write fails ("Permission denied"), a
// symbolic link keeps pointing at its target, which gets the text (a dangling link gets its
// target created), and no folder is created. Where it can, the text goes to a temporary file
// beside the target that is then renamed over it, so a failed write leaves the old content
// whole; a file with other hard links, one in a folder the user may not write, or one owned by
// someone else is written in place instead. A relative path, and anything there that is not a
// regular file (a folder, a FIFO, a device, a socket), is refused at once: nothing is opened in
// a way that could wait. The program's own files (program_files.h) are refused with a sentence
// naming them. Throws Error("couldn't write file: PATH: REASON").
nlohmann::ordered_json write_text_file(const std::string& path, const std::string& content);

// The file write behind write_text_file, shared by every output the user saves to a chosen path
// (CSV texts, PDF contact sheets): the same checks and the same temporary-file-and-rename road.
// Throws Error(FAILURE + ": " + PATH + ": " + REASON), or FAILURE + ": " + what stands there instead of a file (not_a_file_message).
void replace_file_contents(const std::string& path, const std::string& content,
                           const std::string& failure);

// The checks replace_file_contents makes before it writes, for a command that has slow work to
// do first (a contact sheet's thumbnails): the path is absolute, and what is there (links
// followed), if anything, is a regular file. Throws the errors above.
void check_output_path(const std::string& path, const std::string& failure);

}  // namespace phorvex
