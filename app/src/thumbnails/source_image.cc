#include "app/src/thumbnails/source_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/platform/regular_file.h"
#include "app/src/core/error.h"
#include "app/src/images/image_decoder.h"

namespace phorvex {

std::string read_whole_file(const std::string& path) {
  return read_regular_file(path, Links::kFollow);
}

void write_whole_file(const std::string& path, std::string_view bytes) {
  FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
  if (!fd.valid()) throw Error(std::strerror(errno));
  while (!bytes.empty()) {
    ssize_t n = ::write(fd.get(), bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Error(std::strerror(errno));
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  fd.close();
}

std::optional<Image> decode_embedded_preview(const std::string& path, Size box,
                                             const PreviewTagReader& read) {
  // ExifTool would wait on a FIFO for good.
  refuse_special_file(path);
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
