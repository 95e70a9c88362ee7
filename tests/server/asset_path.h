// The test server's rule for `/asset`: only a regular file inside the thumbnail folder, after
// every link is resolved, is served.
#pragma once

#include <filesystem>
#include <optional>
#include <system_error>

namespace phorvex {

// The resolved file for `requested`, or nothing when it is not a regular file inside `folder`.
inline std::optional<std::filesystem::path> asset_in_folder(const std::filesystem::path& folder,
                                                            const std::filesystem::path& requested) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!requested.is_absolute()) return std::nullopt;
  fs::path root = fs::canonical(folder, ec);
  if (ec) return std::nullopt;
  fs::path file = fs::canonical(requested, ec);
  if (ec || !fs::is_regular_file(file, ec) || ec) return std::nullopt;
  if (file.parent_path() != root && !file.parent_path().string().starts_with(root.string() + "/")) {
    return std::nullopt;
  }
  return file;
}

}  // namespace phorvex
