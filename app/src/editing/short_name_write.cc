/*
 * Has ExifTool write to a short hidden file beside the target, then moves that file into place,
 * which also works for names too long for ExifTool's own temporary suffix. Photos are replaced by
 * a rename, while new sidecars go through a separate move. Failed steps delete the hidden file
 * before the error goes on, and a folder sweep removes those left behind when a process ended
 * midway.
 */
#include "app/src/editing/short_name_write.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <random>

#include "app/src/core/error.h"
#include "app/src/core/utf8.h"
#include "app/platform/user_messages.h"
#include "app/src/editing/exiftool_write.h"
#include "app/src/editing/no_replace_move.h"

namespace phorvex {

namespace {

constexpr std::string_view kExifToolTemporarySuffix = "_exiftool_tmp";
constexpr std::string_view kHiddenWritePrefix = ".phorvex-save-";

// A name that is free now in `folder`, short, hidden, and ending in the photo's extension (which
// tells ExifTool the kind of file it writes).
std::string free_short_name(const std::filesystem::path& folder, const std::string& extension) {
  std::random_device device;
  std::mt19937_64 random((uint64_t{device()} << 32) ^ device());
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Sixteen hex digits and the terminating zero; the sweep below relies on this exact length.
    char tag[17];
    std::snprintf(tag, sizeof tag, "%016llx", static_cast<unsigned long long>(random()));
    const std::filesystem::path candidate = folder / (std::string(kHiddenWritePrefix) + std::string(tag) + extension);
    struct stat st {};
    // Only ENOENT proves the name free. lstat doesn't follow links, so a dangling symlink counts
    // as taken, and any other error just uses up an attempt.
    if (::lstat(candidate.c_str(), &st) != 0 && errno == ENOENT) return candidate.string();
  }
  throw Error("couldn't find a free temporary name in " + lossy_utf8(folder.string()));
}

// ExifTool writes `changes` (onto a copy of `source`, or into a new file) at `temporary`; a run
// that fails leaves nothing there. Answers its warnings.
std::vector<std::string> write_hidden(ExifToolCommand cmd, const std::vector<std::string>& changes,
                                      const std::string& temporary, const std::optional<std::string>& source) {
  // With -o ExifTool writes a separate file and leaves the source as it is; without a source it
  // builds the file from the changes alone.
  std::vector<std::string> args = {"-o", temporary};
  args.insert(args.end(), changes.begin(), changes.end());
  if (source) args.push_back(*source);
  try {
    return run_exiftool_write(std::move(cmd), args);
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
}

}  // namespace

bool needs_short_name_write(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  // Sizes are in bytes. The suffix has 13, so where NAME_MAX is 255 a name of 242 still fits and
  // one of 243 doesn't.
  return name.size() + kExifToolTemporarySuffix.size() > NAME_MAX;
}

std::vector<std::string> write_through_short_name(ExifToolCommand cmd, const std::vector<std::string>& changes, const std::string& path) {
  const std::filesystem::path photo(path);
  std::string extension = photo.extension().string();
  // What follows the last dot can be nearly the whole long name, so anything over 16 bytes, dot
  // included, is dropped to keep the temporary name short.
  if (extension.size() > 16) extension.clear();
  const std::string temporary = free_short_name(photo.parent_path(), extension);
  std::vector<std::string> warnings = write_hidden(std::move(cmd), changes, temporary, path);
  struct stat st {};
  // The mode is copied before the rename, so the photo doesn't appear under its own name with the
  // new file's default permissions. The mask drops the file type bits.
  if (::stat(path.c_str(), &st) == 0) ::chmod(temporary.c_str(), st.st_mode & 07777);
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    // Saved first because unlink may overwrite errno.
    const int error = errno;
    ::unlink(temporary.c_str());
    throw Error("couldn't replace " + lossy_utf8(photo.filename().string()) + ": " +
                system_error_message(error, path));
  }
  return warnings;
}

std::vector<std::string> write_new_sidecar(ExifToolCommand cmd, const std::vector<std::string>& changes,
                                           const std::string& side) {
  const std::filesystem::path sidecar(side);
  std::string extension = sidecar.extension().string();
  // There is no source file here to show the format, so an unusable extension becomes .xmp instead
  // of being dropped.
  if (extension.empty() || extension.size() > 16) extension = ".xmp";
  const std::string temporary = free_short_name(sidecar.parent_path(), extension);
  std::vector<std::string> warnings = write_hidden(std::move(cmd), changes, temporary, std::nullopt);
  if (const int error = move_without_replacing(temporary, side); error != 0) {
    ::unlink(temporary.c_str());
    throw Error("couldn't move sidecar: " + system_error_message(error, side));
  }
  return warnings;
}

// A leftover looks just like a write still in progress, so call this only while no save is writing
// in the folder.
void remove_hidden_write_leftovers(const std::string& folder) {
  std::error_code ec;
  // With the error code, a folder that can't be opened gives an empty listing instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    // The prefix, sixteen hex digits, then the extension.
    if (!name.starts_with(kHiddenWritePrefix) || name.size() < kHiddenWritePrefix.size() + 16) continue;
    const std::string_view tag = std::string_view(name).substr(kHiddenWritePrefix.size(), 16);
    if (tag.find_first_not_of("0123456789abcdef") != std::string_view::npos) continue;
    std::error_code kind;
    // is_regular_file follows links, so symlinks are ruled out separately.
    if (entry.is_regular_file(kind) && !entry.is_symlink(kind)) ::unlink(entry.path().c_str());
  }
}

}  // namespace phorvex
