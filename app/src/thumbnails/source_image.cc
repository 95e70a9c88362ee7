#include "app/src/thumbnails/source_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/src/core/error.h"
#include "app/src/images/image_decoder.h"

namespace phorvex {

namespace {

[[noreturn]] void throw_system_error(int code) { throw Error(std::strerror(code)); }

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now, reporting the failure of a delayed write.
  void close() {
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) throw_system_error(errno);
  }

 private:
  int fd_;
};

}  // namespace

std::string read_whole_file(const std::string& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) throw_system_error(errno);
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) throw_system_error(errno);
  if (S_ISDIR(st.st_mode)) throw_system_error(EISDIR);
  std::string bytes;
  bytes.reserve(st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0);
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

void write_whole_file(const std::string& path, std::string_view bytes) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (fd.get() < 0) throw_system_error(errno);
  while (!bytes.empty()) {
    ssize_t n = ::write(fd.get(), bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw_system_error(errno);
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  fd.close();
}

std::optional<Image> decode_embedded_preview(const std::string& path, Size box,
                                             const PreviewTagReader& read) {
  for (const char* tag : kEmbeddedPreviewTags) {
    std::optional<std::string> bytes = read(tag, path);
    if (!bytes) continue;
    try {
      return decode_fitted(*bytes, box);
    } catch (const DecodeError&) {
      // Not an image we can read (or too large): try the next tag.
    }
  }
  return std::nullopt;
}

}  // namespace phorvex
