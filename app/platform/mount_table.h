// mount_table: where file systems are mounted, as the kernel lists them for this process
// (/proc/self/mountinfo), and the top folder of the mount that holds a path. The Trash of a file
// on another disk lives at that top folder, never in a folder below it.
// Thread-safety: pure functions, except read_mount_points, which reads the kernel's list on every
// call; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace phorvex {

// The mount points of this process's mount namespace, in the kernel's order ("/" among them).
// None when the list can't be read.
std::optional<std::vector<std::string>> read_mount_points();

// The mount points in the text of a mountinfo file: the fifth field of each line, with the
// kernel's octal escapes ("\040" for a blank) undone. Lines that don't have the field are passed
// over.
std::vector<std::string> parse_mount_points(std::string_view mountinfo);

// The top folder of the mount holding `real_path`, an absolute path with every link already
// resolved: the longest of `mount_points` that is a leading part of it, component by component
// (/mnt/card covers /mnt/card/DCIM, not /mnt/card2). "/" when no other mount point covers it.
std::string mount_top_directory(std::string_view real_path,
                                const std::vector<std::string>& mount_points);

}  // namespace phorvex
