/*
 * Names the disk a path lies on and counts its free bytes, first resolving the path to something
 * that exists so that a file already gone still gets an answer.
 */
#include "app/platform/disk_space.h"

#include <sys/statvfs.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/platform/mount_table.h"

namespace phorvex {

namespace {

// `path` with every link resolved, or its nearest existing folder when it is gone.
std::string existing_real_path(const std::string& path) {
  std::error_code ec;
  // Without this, a missing relative name such as "a.jpg" would run out of parents at once.
  std::filesystem::path p = std::filesystem::absolute(path, ec);
  if (ec) p = path;
  while (!p.empty()) {
    // Fails while any part is missing: /media/card/x/a.jpg without x is tried again as
    // /media/card/x, then answers /media/card.
    std::filesystem::path real = std::filesystem::canonical(p, ec);
    if (!ec) return real.string();
    if (p == p.parent_path()) break;
    p = p.parent_path();
  }
  return path;
}

}  // namespace

std::string disk_of(const std::string& path) {
  const std::string real = existing_real_path(path);
  if (std::optional<std::vector<std::string>> mounts = read_mount_points()) {
    return mount_top_directory(real, *mounts);
  }
  std::error_code ec;
  if (std::filesystem::is_directory(real, ec)) return real;
  return std::filesystem::path(real).parent_path().string();
}

std::optional<uint64_t> free_bytes(const std::string& path) {
  struct statvfs st {};
  if (::statvfs(existing_real_path(path).c_str(), &st) != 0) return std::nullopt;
  // f_bavail counts blocks of f_frsize bytes: 1000 blocks of 4096 are 4096000 bytes.
  return static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
}

std::string no_space_message(const std::string& path) {
  return "No space left on device: the disk at " + disk_of(path) + " is full";
}

}  // namespace phorvex
