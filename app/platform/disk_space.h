// disk_space: which disk holds a path and how much room is left on it, for messages that name the
// disk that is full ("No space left on device: the disk at /media/card is full").
// Thread-safety: pure functions over the file system; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace phorvex {

// The top folder of the mount holding `path` (or, when the path is gone, its nearest existing
// folder); the folder itself when the mount table can't be read.
std::string disk_of(const std::string& path);

// The bytes an ordinary user may still write on the disk holding `path`; none when unknown.
std::optional<uint64_t> free_bytes(const std::string& path);

// "No space left on device: the disk at MOUNT is full"
std::string no_space_message(const std::string& path);

}  // namespace phorvex
