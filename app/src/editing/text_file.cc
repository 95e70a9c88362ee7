#include "app/src/editing/text_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/platform/regular_file.h"
#include "app/src/core/error.h"

namespace phorvex {

namespace {

[[noreturn]] void fail(const std::string& failure, int error) {
  throw Error(failure + ": " + std::strerror(error));
}

std::string folder_of(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file the text goes to: symbolic links are followed as a plain open would follow them, so
// a link stays a link, its target gets the text, and a dangling link gets its target created.
// A loop of links fails as the open would.
std::string resolved_target(const std::string& path, const std::string& failure) {
  std::string current = path;
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    if (hops == 40) fail(failure, ELOOP);
    std::string link(PATH_MAX, '\0');
    ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
    if (n < 0) fail(failure, errno);
    link.resize(static_cast<size_t>(n));
    current = link.starts_with('/') ? link : folder_of(current) + "/" + link;
  }
}

// A plain write: open (creating or truncating) and write. Used where a replacement would change
// what the file is for the user: other hard links to it, a folder the user may not write, a file
// that is not theirs, or something that is not a regular file.
void write_in_place(const std::string& path, const std::string& content,
                    const std::string& failure) {
  FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd.valid()) fail(failure, errno);
  int error = write_all(fd.get(), content);
  if (::close(fd.release()) != 0 && error == 0) error = errno;
  if (error != 0) fail(failure, error);
}

// Writes a temporary file beside the target and renames it over the target, so a failed write
// leaves the old content whole. The new file keeps the mode and group of the one it replaces.
void write_and_replace(const std::string& path, const std::string& content, const struct stat* old,
                       const std::string& failure) {
  Replacement how;
  how.mode = old ? (old->st_mode & 07777) : (0666 & ~file_creation_mask());
  if (old) how.group = old->st_gid;
  if (int error = replace_file_atomically(path, content, how)) fail(failure, error);
}

}  // namespace

void replace_file_contents(const std::string& given_path, const std::string& content,
                           const std::string& failure) {
  const std::string path = resolved_target(given_path, failure);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) fail(failure, errno);
    write_and_replace(path, content, nullptr, failure);
    return;
  }
  if (S_ISDIR(st.st_mode)) fail(failure, EISDIR);
  if (::access(path.c_str(), W_OK) != 0) fail(failure, errno);
  bool replaceable = S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == ::geteuid() &&
                     ::access(folder_of(path).c_str(), W_OK | X_OK) == 0;
  if (replaceable) {
    write_and_replace(path, content, &st, failure);
  } else {
    write_in_place(path, content, failure);
  }
}

nlohmann::ordered_json write_text_file(const std::string& path, const std::string& content) {
  replace_file_contents(path, content, "couldn't write file");
  return nullptr;
}

}  // namespace phorvex
