// File identity: which file a path reaches, known by the device and inode it leads to (through
// symbolic links and hard links), and for a file not yet created by its folder's identity and its
// name. Two paths whose keys meet reach one file, however their texts differ.
// Thread-safety: reads the file system only; safe from any thread.
#pragma once

#include <set>
#include <string>

namespace phorvex {

// The keys under which `path` is known: "file DEV:INO" when something is there, and the folder's
// identity with the final name (after following a link in the last component), so a file that is
// created meanwhile is still the same file. A path whose folder is missing is known by its text.
std::set<std::string> file_identity_keys(const std::string& path);

// True when two paths reach one file (their keys meet).
bool same_file(const std::set<std::string>& a, const std::set<std::string>& b);

}  // namespace phorvex
