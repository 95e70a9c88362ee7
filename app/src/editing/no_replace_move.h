// Moving a file to a new name in the same file system without ever replacing what is there.
// Thread-safety: touches no shared state; safe from any thread.
#pragma once

#include <string>

namespace phorvex {

// Moves `from` to `to` and answers 0, or the errno of the failure: EEXIST when anything, a
// dangling symbolic link included, is at `to`. The move is renameat2 with RENAME_NOREPLACE;
// where the file system lacks that, a hard link followed by removing the old name; a plain
// rename (which could replace a file created between the check and the move) only where
// neither is supported.
int move_without_replacing(const std::string& from, const std::string& to);

}  // namespace phorvex
