/*
 * Hashes bytes from memory or from a file through one running state, so the way the input is split
 * into chunks doesn't change the digest.
 */
#include "app/src/core/content_digest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace phorvex {

void ContentDigest::add(std::string_view bytes) {
  uint64_t h = state_;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  state_ = h;
}

std::string ContentDigest::hex() const {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(state_));
  return text;
}

std::string digest_of(std::string_view bytes) {
  ContentDigest digest;
  digest.add(bytes);
  return digest.hex();
}

std::optional<std::string> file_digest(const std::string& path) {
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO; the S_ISREG check
  // then turns it away.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  ContentDigest digest;
  // One buffer per thread: 64 KiB stays off the stack and concurrent calls don't overwrite each
  // other's bytes.
  static thread_local char buffer[1 << 16];
  bool ok = true;
  while (true) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      // A read interrupted by a signal is tried again; another error discards the partial digest.
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    digest.add(std::string_view(buffer, static_cast<size_t>(got)));
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  return digest.hex();
}

}  // namespace phorvex
