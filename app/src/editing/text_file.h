// Writing a text the page produced (a CSV export) to a path the user chose.
// Thread-safety: touches no shared state; safe from any thread.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace phorvex {

// Command write_text_file: writes `content` to `path` exactly as received, replacing any file
// there (a symbolic link keeps pointing at its target, which gets the text). The text goes to a
// temporary file beside the target that is then renamed over it, so the target is never left
// half-written. Throws Error("couldn't write file: REASON").
nlohmann::ordered_json write_text_file(const std::string& path, const std::string& content);

// The file write behind write_text_file, shared by every output the user saves to a chosen path
// (CSV texts, PDF contact sheets): the same temporary-file-and-rename road. Throws
// Error(FAILURE + ": " + REASON).
void replace_file_contents(const std::string& path, const std::string& content,
                           const std::string& failure);

}  // namespace phorvex
