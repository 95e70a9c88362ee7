#include "app/src/editing/short_name_write.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include "app/src/core/error.h"
#include "app/src/core/utf8.h"
#include "app/src/editing/exiftool_write.h"

namespace phorvex {

namespace {

constexpr std::string_view kExifToolTemporarySuffix = "_exiftool_tmp";

// A name that is free now in `folder`, short, hidden, and ending in the photo's extension (which
// tells ExifTool the kind of file it writes).
std::string free_short_name(const std::filesystem::path& folder, const std::string& extension) {
  std::random_device device;
  std::mt19937_64 random((uint64_t{device()} << 32) ^ device());
  for (int attempt = 0; attempt < 100; ++attempt) {
    char tag[17];
    std::snprintf(tag, sizeof tag, "%016llx", static_cast<unsigned long long>(random()));
    const std::filesystem::path candidate = folder / (".phorvex-save-" + std::string(tag) + extension);
    struct stat st {};
    if (::lstat(candidate.c_str(), &st) != 0 && errno == ENOENT) return candidate.string();
  }
  throw Error("couldn't find a free temporary name in " + lossy_utf8(folder.string()));
}

}  // namespace

bool needs_short_name_write(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  return name.size() + kExifToolTemporarySuffix.size() > NAME_MAX;
}

std::vector<std::string> write_through_short_name(ExifToolCommand cmd, const std::vector<std::string>& changes, const std::string& path) {
  const std::filesystem::path photo(path);
  std::string extension = photo.extension().string();
  if (extension.size() > 16) extension.clear();
  const std::string temporary = free_short_name(photo.parent_path(), extension);
  std::vector<std::string> args = {"-o", temporary};
  args.insert(args.end(), changes.begin(), changes.end());
  args.push_back(path);
  std::vector<std::string> warnings;
  try {
    warnings = run_exiftool_write(std::move(cmd), args);
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) ::chmod(temporary.c_str(), st.st_mode & 07777);
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    throw Error("couldn't replace " + lossy_utf8(photo.filename().string()) + ": " + std::strerror(error));
  }
  return warnings;
}

}  // namespace phorvex
