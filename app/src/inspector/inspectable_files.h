// The files of one folder that the Inspector can show: regular files (symbolic links followed)
// with one of the 26 inspectable extensions, whose names are valid UTF-8 and not hidden.
// Thread-safety: any thread; reads the file system.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace phorvex {

// The text after the last "." of a file name, lower-cased; empty when the only dot leads the
// name or there is none (also for "..").
std::string name_extension(std::string_view name);

bool is_inspectable_extension(std::string_view lowercase_extension);

// Full paths, in the order the file system returns the entries; empty when the folder can't be
// opened. Names are filtered before any metadata is read.
std::vector<std::filesystem::path> list_inspectable_files(const std::filesystem::path& folder);

}  // namespace phorvex
