#include "app/src/editing/text_file.h"

#include <fcntl.h>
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

// The mode the new file gets: that of the file it replaces, else what a plain create would give.
mode_t target_mode(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
  return 0666 & ~current_umask();
}

// Writes everything and syncs; answers 0 or the error.
int write_all(int fd, const std::string& content, mode_t mode) {
  size_t done = 0;
  while (done < content.size()) {
    ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno != EINTR) return errno;
    if (n > 0) done += static_cast<size_t>(n);
  }
  if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) return errno;
  return 0;
}

// The file the text goes to: a symbolic link is followed, as writing through it would, so the
// link stays and its target gets the text.
std::string resolved_target(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return path;
  std::string target = real;
  ::free(real);
  return target;
}

}  // namespace

void replace_file_contents(const std::string& given_path, const std::string& content,
                           const std::string& failure) {
  const std::string path = resolved_target(given_path);
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) fail(failure, EISDIR);
  std::string temp = path + ".tmp-XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) fail(failure, errno);
  int error = write_all(fd, content, target_mode(path));
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    fail(failure, error);
  }
}

nlohmann::ordered_json write_text_file(const std::string& path, const std::string& content) {
  replace_file_contents(path, content, "couldn't write file");
  return nullptr;
}

}  // namespace phorvex
