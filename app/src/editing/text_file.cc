#include "app/src/editing/text_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/platform/user_messages.h"
#include "app/platform/regular_file.h"
#include "app/src/core/program_files.h"
#include "app/src/core/error.h"
#include "app/src/core/program_files.h"

namespace phorvex {

namespace {

// Every failure names the file the user chose: "couldn't write file: /x/out.csv: Permission
// denied".
[[noreturn]] void fail(const std::string& failure, const std::string& path, int error) {
  throw Error(failure + ": " + path + ": " + system_error_message(error, path));
}

[[noreturn]] void refuse_special(const std::string& failure, const std::string& path) {
  throw Error(failure + ": " + not_a_regular_file_message(path));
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
  const std::string& given = path;
  std::string current = path;
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    if (hops == 40) fail(failure, given, ELOOP);
    std::string link(PATH_MAX, '\0');
    ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
    if (n < 0) fail(failure, given, errno);
    link.resize(static_cast<size_t>(n));
    current = link.starts_with('/') ? link : folder_of(current) + "/" + link;
  }
}

// A plain write: open (creating or truncating) and write. Used where a replacement would change
// what the file is for the user: other hard links to it, a folder the user may not write, a file
// that is not theirs, or something that is not a regular file.
// The open never waits: a FIFO without a reader answers at once ("No such device or address"),
// and whatever is there is truncated and written only once it shows itself a regular file.
void write_in_place(const std::string& given, const std::string& path, const std::string& content,
                    const std::string& failure) {
  FileDescriptor fd(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666));
  if (!fd.valid()) fail(failure, given, errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) fail(failure, given, errno);
  if (!S_ISREG(st.st_mode)) refuse_special(failure, given);
  if (::ftruncate(fd.get(), 0) != 0) fail(failure, given, errno);
  int error = write_all(fd.get(), content);
  if (::close(fd.release()) != 0 && error == 0) error = errno;
  if (error != 0) fail(failure, given, error);
}

// Writes a temporary file beside the target and renames it over the target, so a failed write
// leaves the old content whole. The new file keeps the mode and group of the one it replaces.
void write_and_replace(const std::string& given, const std::string& path, const std::string& content,
                       const struct stat* old, const std::string& failure) {
  Replacement how;
  how.mode = old ? (old->st_mode & 07777) : (0666 & ~file_creation_mask());
  if (old) how.group = old->st_gid;
  if (int error = replace_file_atomically(path, content, how)) fail(failure, given, error);
}

}  // namespace

void check_output_path(const std::string& path, const std::string& failure) {
  if (path.empty() || path.front() != '/') {
    throw Error(failure + ": " + echoed(path) + ": the path must be absolute");
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return;  // a dangling link or a new name: the write creates it
    fail(failure, path, errno);
  }
  if (S_ISDIR(st.st_mode)) fail(failure, path, EISDIR);
  // A file of /proc is the running system's, never a text's place.
  if (!S_ISREG(st.st_mode) || special_file_kind(path)) refuse_special(failure, path);
}

void replace_file_contents(const std::string& given_path, const std::string& content,
                           const std::string& failure) {
  check_output_path(given_path, failure);
  const std::string path = resolved_target(given_path, failure);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) fail(failure, given_path, errno);
    write_and_replace(given_path, path, content, nullptr, failure);
    return;
  }
  if (S_ISDIR(st.st_mode)) fail(failure, given_path, EISDIR);
  if (!S_ISREG(st.st_mode)) refuse_special(failure, given_path);
  if (::access(path.c_str(), W_OK) != 0) fail(failure, given_path, errno);
  bool replaceable = st.st_nlink == 1 && st.st_uid == ::geteuid() &&
                     ::access(folder_of(path).c_str(), W_OK | X_OK) == 0;
  if (replaceable) {
    write_and_replace(given_path, path, content, &st, failure);
  } else {
    write_in_place(given_path, path, content, failure);
  }
}

nlohmann::ordered_json write_text_file(const std::string& path, const std::string& content) {
  refuse_program_file(path, "couldn't write file");
  replace_file_contents(path, content, "couldn't write file");
  return nullptr;
}

}  // namespace phorvex
