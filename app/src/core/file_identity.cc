/*
 * Builds a set of text keys for a path from what stat reports, and calls two paths the same file
 * when their sets share a key. The file key catches hard links and links followed to the end,
 * while the name key also works before the file exists.
 */
#include "app/src/core/file_identity.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

namespace phorvex {

namespace {

std::string identity_text(const struct stat& st) {
  return std::to_string(static_cast<unsigned long long>(st.st_dev)) + ":" +
         std::to_string(static_cast<unsigned long long>(st.st_ino));
}

// The path with a link in its last component followed (as far as it resolves).
std::string without_final_link(const std::string& path) {
  struct stat st {};
  // A dangling link passes this test but fails in realpath, so the path comes back as given.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return path;
  return resolved;
}

}  // namespace

std::set<std::string> file_identity_keys(const std::string& path) {
  std::set<std::string> keys;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) keys.insert("file " + identity_text(st));
  const std::filesystem::path named(without_final_link(path));
  std::filesystem::path folder = named.parent_path();
  // A bare name such as "a.jpg" has an empty parent, which stat would refuse; the current
  // directory stands in.
  if (folder.empty()) folder = ".";
  struct stat dir {};
  if (named.has_filename() && ::stat(folder.c_str(), &dir) == 0) {
    keys.insert("name " + identity_text(dir) + "/" + named.filename().string());
  } else {
    // Also reached by a path ending in a slash, which has no final name.
    keys.insert("path " + path);
  }
  return keys;
}

bool same_file(const std::set<std::string>& a, const std::set<std::string>& b) {
  return std::any_of(a.begin(), a.end(), [&](const std::string& key) { return b.count(key); });
}

}  // namespace phorvex
