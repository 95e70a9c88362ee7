#include "app/platform/regular_file.h"

#include "app/platform/user_messages.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "app/src/core/error.h"

namespace phorvex {

namespace {

// The path an open descriptor stands for, so a failure on it can name its file and disk; empty
// when the system can't say.
std::string path_of_descriptor(int fd) {
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  std::string target(PATH_MAX, '\0');
  const ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
  if (n <= 0) return {};
  target.resize(static_cast<size_t>(n));
  return target;
}

// A failure of the system while working on `path`, in the message table's words.
[[noreturn]] void throw_system_error(int code, const std::string& path) {
  throw Error(system_error_message(code, path));
}

// The name template of a temporary file beside `path`: its name with a suffix, or a short hidden
// name when that would pass the file-name limit.
std::string temporary_template(const std::string& path) {
  constexpr std::string_view kSuffix = ".tmp-XXXXXX";
  const size_t slash = path.find_last_of('/');
  const size_t name_length = slash == std::string::npos ? path.size() : path.size() - slash - 1;
  if (name_length + kSuffix.size() <= NAME_MAX) return path + std::string(kSuffix);
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  return folder + "/" + std::string(kSuffix);
}

// The steps between creating the temporary file and renaming it; answers 0 or the error.
int fill_temporary(FileDescriptor& fd, std::string_view bytes, const Replacement& how) {
  if (how.group) (void)::fchown(fd.get(), static_cast<uid_t>(-1), *how.group);
  if (::fchmod(fd.get(), how.mode) != 0) return errno;
  if (int error = write_all(fd.get(), bytes)) return error;
  if (how.sync && ::fsync(fd.get()) != 0) return errno;
  if (::close(fd.release()) != 0) return errno;
  return 0;
}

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
  const int fd = release();
  if (fd < 0) return;
  const std::string path = path_of_descriptor(fd);
  if (::close(fd) != 0) throw_system_error(errno, path);
}

std::string not_a_regular_file_message(std::string_view path) { return not_a_file_message(std::string(path)); }

FileDescriptor open_regular_file(const std::string& path, Links links) {
  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  if (links == Links::kRefuse) flags |= O_NOFOLLOW;
  FileDescriptor fd(::open(path.c_str(), flags));
  if (!fd.valid()) {
    const int error = errno;
    struct stat st;
    if (error == ELOOP && links == Links::kRefuse && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
        ::stat(path.c_str(), &st) == 0) {
      throw Error(kLinkNotFollowedMessage);
    }
    throw_system_error(error, path);
  }
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) throw_system_error(errno, path);
  if (!S_ISREG(st.st_mode)) throw Error(not_a_regular_file_message(path));
  // The kernel's process table shows its entries as files; none of them is the user's.
  constexpr long kProcMagic = 0x9fa0;  // PROC_SUPER_MAGIC
  struct statfs where {};
  if (::fstatfs(fd.get(), &where) == 0 && static_cast<long>(where.f_type) == kProcMagic) {
    throw Error(not_a_regular_file_message(path));
  }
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
      const int error = errno;
      throw_system_error(error, path_of_descriptor(fd.get()));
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

void refuse_gone_file(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return;
  if (errno == ELOOP) throw Error(kSymlinkLoopMessage);
  if (errno == ENOENT || errno == ENOTDIR) throw Error(kFileGoneMessage);
}

int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

mode_t file_creation_mask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  }
  return 022;
}

int replace_file_atomically(const std::string& path, std::string_view bytes, const Replacement& how) {
  std::string temporary = temporary_template(path);
  FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC | O_NOFOLLOW));
  if (!fd.valid()) return errno;
  int error = fill_temporary(fd, bytes, how);
  // rename() replaces a link at `path` itself, never what it points to.
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(temporary.c_str());
  return error;
}

}  // namespace phorvex
