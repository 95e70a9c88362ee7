/*
 * Moves a file to a free name, trying the atomic rename first and going on to the next method only
 * when the error says the file system lacks the last one.
 */
#include "app/src/editing/no_replace_move.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace phorvex {

namespace {

bool unsupported(int error) {
  return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

}  // namespace

int move_without_replacing(const std::string& from, const std::string& to) {
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0) return EEXIST;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  int error = errno;
  if (!unsupported(error)) return error;
  if (::link(from.c_str(), to.c_str()) == 0) {
    if (::unlink(from.c_str()) == 0) return 0;
    error = errno;
    ::unlink(to.c_str());
    return error;
  }
  error = errno;
  // Linux answers EPERM to link where the file system has no hard links.
  if (!unsupported(error) && error != EPERM) return error;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace phorvex
