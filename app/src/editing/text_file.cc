#include "app/src/editing/text_file.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "app/src/core/error.h"

namespace phorvex {

namespace {

[[noreturn]] void fail(const std::string& failure, int error) {
  throw Error(failure + ": " + std::strerror(error));
}

// The process's file-creation mask, read without changing it (umask() would race other threads).
mode_t current_umask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  }
  return 022;
}

std::string folder_of(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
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

// Writes everything; answers 0 or the error.
int write_all(int fd, const std::string& content) {
  size_t done = 0;
  while (done < content.size()) {
    ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno != EINTR) return errno;
    if (n > 0) done += static_cast<size_t>(n);
  }
  return 0;
}

// A plain write: open (creating or truncating) and write. Used where a replacement would change
// what the file is for the user: other hard links to it, a folder the user may not write, a file
// that is not theirs, or something that is not a regular file.
void write_in_place(const std::string& path, const std::string& content,
                    const std::string& failure) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) fail(failure, errno);
  int error = write_all(fd, content);
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) fail(failure, error);
}

// The temporary name beside the target: the target's name with a suffix, or a short hidden name
// when that would pass the file-name limit.
std::string temporary_template(const std::string& path) {
  constexpr const char* kSuffix = ".tmp-XXXXXX";
  if (name_of(path).size() + std::strlen(kSuffix) <= NAME_MAX) return path + kSuffix;
  return folder_of(path) + "/" + kSuffix;
}

// Writes a temporary file beside the target and renames it over the target, so a failed write
// leaves the old content whole. The new file keeps the mode and group of the one it replaces.
void write_and_replace(const std::string& path, const std::string& content, const struct stat* old,
                       const std::string& failure) {
  std::string temp = temporary_template(path);
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) fail(failure, errno);
  int error = write_all(fd, content);
  mode_t mode = old ? (old->st_mode & 07777) : (0666 & ~current_umask());
  if (old) (void)::fchown(fd, static_cast<uid_t>(-1), old->st_gid);
  if (error == 0 && (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    fail(failure, error);
  }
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
