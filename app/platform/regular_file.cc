#include "app/platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/src/core/error.h"

namespace phorvex {

namespace {

[[noreturn]] void throw_system_error(int code) { throw Error(std::strerror(code)); }

}  // namespace

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) reset(other.release());
  return *this;
}

FileDescriptor::~FileDescriptor() { reset(); }

void FileDescriptor::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

void FileDescriptor::close() {
  int fd = release();
  if (fd >= 0 && ::close(fd) != 0) throw_system_error(errno);
}

std::string not_a_regular_file_message(std::string_view path) {
  return "Not a regular file: " + std::string(path);
}

FileDescriptor open_regular_file(const std::string& path, Links links) {
  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  if (links == Links::kRefuse) flags |= O_NOFOLLOW;
  FileDescriptor fd(::open(path.c_str(), flags));
  if (!fd.valid()) throw_system_error(errno);
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) throw_system_error(errno);
  if (!S_ISREG(st.st_mode)) throw Error(not_a_regular_file_message(path));
  return fd;
}

std::string read_regular_file(const std::string& path, Links links) {
  return read_to_end(open_regular_file(path, links));
}

std::string read_to_end(const FileDescriptor& fd) {
  struct stat st;
  std::string bytes;
  if (::fstat(fd.get(), &st) == 0 && st.st_size > 0) bytes.reserve(static_cast<size_t>(st.st_size));
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw_system_error(errno);
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  return bytes;
}

void refuse_special_file(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    throw Error(not_a_regular_file_message(path));
  }
}

}  // namespace phorvex
