#include "app/src/editing/export_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/platform/regular_file.h"
#include "app/src/core/error.h"

namespace phorvex {

namespace {

[[noreturn]] void copy_failed(int error) {
  throw Error(std::string("couldn't copy file: ") + std::strerror(error));
}

bool entry_exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Copies the whole content; answers 0 or the error.
int copy_bytes(int from, int to) {
  bool kernel_copy = true;
  char buf[1 << 16];
  for (;;) {
    ssize_t n = -1;
    if (kernel_copy) {
      n = ::copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
      if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
        kernel_copy = false;
        continue;
      }
    } else {
      n = ::read(from, buf, sizeof buf);
      if (n > 0) {
        if (int error = write_all(to, std::string_view(buf, static_cast<size_t>(n)))) return error;
      }
    }
    if (n == 0) return 0;
    if (n < 0 && errno != EINTR) return errno;
  }
}

}  // namespace

NameParts name_parts(const std::string& filename) {
  auto dot = filename.rfind('.');
  if (dot == std::string::npos || dot == 0) return NameParts{filename, std::nullopt};
  return NameParts{filename.substr(0, dot), filename.substr(dot + 1)};
}

std::string numbered_name(const NameParts& parts, int64_t n) {
  std::string name = parts.stem + " (" + std::to_string(n) + ")";
  if (parts.extension) name += "." + *parts.extension;
  return name;
}

std::string copy_into_folder(const std::string& source, const std::string& dest_dir,
                             const std::string& filename, std::set<std::string>& used) {
  // Non-blocking, so a FIFO or a device in a photo's place fails here instead of waiting.
  FileDescriptor from(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (from.get() < 0) copy_failed(errno);
  struct stat st {};
  if (::fstat(from.get(), &st) != 0) copy_failed(errno);
  if (!S_ISREG(st.st_mode)) copy_failed(EINVAL);

  const NameParts parts = name_parts(filename);
  std::string name = filename;
  int64_t n = 2;
  for (;;) {
    const std::string target = dest_dir + "/" + name;
    if (!used.count(name) && !entry_exists(target)) {
      FileDescriptor to(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
      if (to.get() >= 0) {
        int error = copy_bytes(from.get(), to.get());
        if (error == 0 && ::fchmod(to.get(), st.st_mode & 07777) != 0) error = errno;
        if (error == 0 && ::close(to.release()) != 0) error = errno;
        if (error != 0) {
          ::unlink(target.c_str());
          copy_failed(error);
        }
        used.insert(name);
        return name;
      }
      if (errno != EEXIST) copy_failed(errno);
    }
    name = numbered_name(parts, n++);
  }
}

}  // namespace phorvex
