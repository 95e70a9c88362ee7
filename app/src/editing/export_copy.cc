#include "app/src/editing/export_copy.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "app/platform/user_messages.h"
#include "app/platform/mount_table.h"
#include "app/platform/paths.h"
#include "app/platform/regular_file.h"
#include "app/src/core/error.h"

namespace phorvex {

namespace {

constexpr std::string_view kTemporaryPrefix = ".phorvex-export-";
// The hidden work folder an export makes on its destination's disk when the private one can't be
// written: ".phorvex-work-PID.START-XXXXXX".
constexpr std::string_view kFallbackPrefix = ".phorvex-work-";
// The folder of a user's export work at the top of a disk: ".phorvex-exports-UID".
constexpr std::string_view kDiskWorkFolderPrefix = ".phorvex-exports-";
// What ExifTool writes beside a file it rewrites, until it replaces the file with it.
constexpr std::string_view kExifToolTemporarySuffix = "_exiftool_tmp";

[[noreturn]] void copy_failed(int error, const std::string& path) {
  throw Error("couldn't copy file: " + system_error_message(error, path));
}

// A failure of the folder a copy is written in, not of the photo.
[[noreturn]] void work_folder_failed(int error, const std::string& dir) {
  try {
    copy_failed(error, dir);
  } catch (const Error& e) {
    throw WorkFolderUnwritable(e.what());
  }
}

bool folder_refuses(int error) {
  return error == ENOSPC || error == EDQUOT || error == EROFS || error == EACCES || error == EPERM;
}

bool entry_exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Copies the whole content; answers 0 or the error, and whether reading or writing failed.
int copy_bytes(int from, int to, bool* write_failed = nullptr) {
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
      // Only the written side runs out of room or is read-only.
      if (n < 0 && write_failed) *write_failed = folder_refuses(errno) && errno != EACCES && errno != EPERM;
    } else {
      n = ::read(from, buf, sizeof buf);
      if (n > 0) {
        if (int error = write_all(to, std::string_view(buf, static_cast<size_t>(n)))) {
          if (write_failed) *write_failed = true;
          return error;
        }
      }
    }
    if (n == 0) return 0;
    if (n < 0 && errno != EINTR) return errno;
  }
}

// The temporary copies this process made and has not yet published or removed.
struct OwnCopies {
  std::mutex mutex;
  std::set<std::string> paths;
  pid_t maker = ::getpid();
};

OwnCopies& own_copies() {
  static OwnCopies* copies = [] {
    static OwnCopies cell;
    std::atexit([] { remove_own_temporary_copies(); });
    return &cell;
  }();
  return *copies;
}

void forget(const std::string& temporary) {
  OwnCopies& own = own_copies();
  std::lock_guard<std::mutex> lock(own.mutex);
  own.paths.erase(temporary);
}

void unlink_copy(const std::string& temporary) {
  ::unlink(temporary.c_str());
  ::unlink((temporary + std::string(kExifToolTemporarySuffix)).c_str());
}

// Moves `from` to `to` unless `to` exists; answers 0 or the error (EEXIST when taken).
int rename_without_replacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
  // File systems without the flag (network ones): a hard link never replaces either.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

// A process as a name made by this module records it: its id, and when it started (in clock
// ticks since boot, 0 when the name doesn't say), so a later process given the same id is told
// apart.
struct Maker {
  pid_t pid = -1;
  unsigned long long started = 0;
};

}  // namespace

std::optional<unsigned long long> process_start_time(pid_t pid) {
  std::string stat;
  {
    FileDescriptor fd(::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
      // Without /proc only the id can be asked about.
      if (errno != ENOENT || ::access("/proc/self/stat", R_OK) == 0) return std::nullopt;
      return ::kill(pid, 0) == 0 || errno != ESRCH ? std::optional<unsigned long long>(0) : std::nullopt;
    }
    char buf[1024];
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n <= 0) return std::nullopt;
    stat.assign(buf, static_cast<size_t>(n));
  }
  // "pid (name) state ppid ... starttime": the name may hold anything, so fields count from the
  // last ')'; the state is field 3 and the start time field 22.
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::vector<std::string> fields;
  size_t at = close + 1;
  while (at < stat.size() && fields.size() < 20) {
    while (at < stat.size() && stat[at] == ' ') ++at;
    const size_t end = stat.find(' ', at);
    fields.push_back(stat.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end;
  }
  if (fields.size() < 20 || fields[0] == "Z" || fields[0] == "X") return std::nullopt;
  return std::strtoull(fields[19].c_str(), nullptr, 10);
}

namespace {

// This process as its names record it.
const Maker& this_process() {
  static const Maker self{::getpid(), process_start_time(::getpid()).value_or(0)};
  return self;
}

// "PID.START" (or "PID" in names of older builds) after `prefix` in `name`, up to the next '-'.
std::optional<Maker> maker_after(std::string_view prefix, const std::string& name) {
  if (!name.starts_with(prefix)) return std::nullopt;
  Maker maker{0, 0};
  size_t i = prefix.size();
  auto number = [&](unsigned long long& into) {
    const size_t from = i;
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && i - from < 19; ++i) into = into * 10 + (name[i] - '0');
    return i > from;
  };
  unsigned long long pid = 0;
  if (!number(pid) || pid == 0 || pid > 100000000) return std::nullopt;
  maker.pid = static_cast<pid_t>(pid);
  if (i < name.size() && name[i] == '.') {
    ++i;
    if (!number(maker.started)) return std::nullopt;
  }
  if (i >= name.size() || name[i] != '-') return std::nullopt;
  return maker;
}

// Whether the process that made a name is still at work: running (not a zombie) and, where the
// name records it, started when the maker did.
bool still_at_work(const Maker& maker) {
  const std::optional<unsigned long long> started = process_start_time(maker.pid);
  return started && (maker.started == 0 || *started == 0 || *started == maker.started);
}

std::string maker_text(const Maker& maker) {
  return std::to_string(maker.pid) + "." + std::to_string(maker.started);
}

// Gives the unnamed file `fd` the name `target`, never replacing an entry; answers 0 or the error
// (EEXIST when taken).
int link_unnamed(int fd, const std::string& target) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != ENOENT) return errno;
  // Without /proc, newer kernels let the opener link its own unnamed file directly.
  if (::linkat(fd, "", AT_FDCWD, target.c_str(), AT_EMPTY_PATH) == 0) return 0;
  return errno;
}

// File systems without unnamed files answer one of these to O_TMPFILE.
bool no_unnamed_files(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

bool same_disk(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev;
}

// Tries `filename`, then the numbered names up to kFreeNameTries, until `place` puts the copy
// under one: `place` answers 0, EEXIST for a name taken meanwhile, or an error that ends the
// attempt (thrown). A folder with none of them free fails the copy with a sentence.
std::string place_under_free_name(const std::string& dest_dir, const std::string& filename,
                                  std::set<std::string>& used, const std::function<int(const std::string&)>& place) {
  const NameParts parts = name_parts(filename);
  std::string name = filename;
  for (int64_t n = 2; n <= kFreeNameTries + 1; ++n) {
    const std::string target = dest_dir + "/" + name;
    if (!used.count(name) && !entry_exists(target)) {
      const int error = place(target);
      if (error == 0) {
        used.insert(name);
        return name;
      }
      if (error != EEXIST) copy_failed(error, target);
    }
    name = numbered_name(parts, n);
  }
  throw Error("couldn't copy file: " + no_free_name_message(filename, dest_dir));
}

// Writes the bytes of `work` into a new unnamed file in `dest_dir` with the same permissions;
// answers it, an invalid descriptor with errno set when the folder's file system has none, or
// throws the reason.
FileDescriptor unnamed_copy(const std::string& work, const std::string& dest_dir) {
  FileDescriptor from(::open(work.c_str(), O_RDONLY | O_CLOEXEC));
  if (from.get() < 0) copy_failed(errno, work);
  struct stat st {};
  if (::fstat(from.get(), &st) != 0) copy_failed(errno, work);
  FileDescriptor to(::open(dest_dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
  if (to.get() < 0) {
    const int error = errno;
    if (!no_unnamed_files(error)) copy_failed(error, dest_dir + "/");
    errno = error;
    return to;
  }
  int error = copy_bytes(from.get(), to.get());
  if (error == 0 && ::fchmod(to.get(), st.st_mode & 07777) != 0) error = errno;
  if (error != 0) copy_failed(error, dest_dir + "/");
  return to;
}

}  // namespace

std::filesystem::path export_work_dir() { return paths::app_data_dir() / "exports"; }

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

bool is_temporary_copy_name(const std::string& name) { return name.starts_with(kTemporaryPrefix); }

std::optional<std::string> disk_work_folder(const std::string& dir) {
  char real[PATH_MAX];
  if (::realpath(dir.c_str(), real) == nullptr) return std::nullopt;
  const std::optional<std::vector<std::string>> mounts = read_mount_points();
  if (!mounts) return std::nullopt;
  std::string top = mount_top_directory(real, *mounts);
  if (top.ends_with('/')) top.pop_back();
  return top + "/" + std::string(kDiskWorkFolderPrefix) + std::to_string(::geteuid());
}

namespace {

// Whether `folder` is this user's private folder: a folder, not a link, owned by the user and
// open to nobody else.
bool private_folder_of_ours(const std::string& folder) {
  struct stat st {};
  return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 077) == 0;
}

// The disk's work folder for exports into `dest_dir`, made when missing; none when it can't be
// made, isn't this user's private folder, or isn't on the destination's disk.
std::optional<std::string> usable_disk_work_folder(const std::string& dest_dir) {
  const std::optional<std::string> folder = disk_work_folder(dest_dir);
  if (!folder) return std::nullopt;
  if (::mkdir(folder->c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  if (!private_folder_of_ours(*folder) || !same_disk(*folder, dest_dir)) return std::nullopt;
  return folder;
}

}  // namespace

std::string fallback_work_dir(const std::string& dest_dir) {
  const std::string name = std::string(kFallbackPrefix) + maker_text(this_process()) + "-XXXXXX";
  if (std::optional<std::string> folder = usable_disk_work_folder(dest_dir)) {
    std::string path = *folder + "/" + name;
    if (::mkdtemp(path.data()) != nullptr) return path;
  }
  std::string path = dest_dir + "/" + name;
  if (::mkdtemp(path.data()) == nullptr) copy_failed(errno, dest_dir);
  return path;
}

void remove_fallback_work_dir(const std::string& work) {
  remove_stale_temporary_copies(work);
  ::rmdir(work.c_str());
  // The disk's folder goes with its last work folder.
  const std::filesystem::path parent = std::filesystem::path(work).parent_path();
  if (parent.filename().string().starts_with(kDiskWorkFolderPrefix)) ::rmdir(parent.c_str());
}

void remove_stale_disk_work_folders() {
  const std::optional<std::vector<std::string>> mounts = read_mount_points();
  if (!mounts) return;
  const std::string name = std::string(kDiskWorkFolderPrefix) + std::to_string(::geteuid());
  std::set<std::string> tops(mounts->begin(), mounts->end());
  for (std::string top : tops) {
    // The kernel's own file systems hold no exports.
    if (top == "/proc" || top.starts_with("/proc/") || top == "/sys" || top.starts_with("/sys/") ||
        top == "/dev" || top.starts_with("/dev/")) {
      continue;
    }
    if (top.ends_with('/')) top.pop_back();
    const std::string folder = top + "/" + name;
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
    remove_stale_temporary_copies(folder);
    ::rmdir(folder.c_str());
  }
}

bool has_room_for(const std::string& dir, const std::string& source) {
  struct stat st {};
  struct statvfs fs {};
  if (::stat(source.c_str(), &st) != 0 || ::statvfs(dir.c_str(), &fs) != 0) return true;
  // The copy, and ExifTool's rewritten copy beside it while it works.
  return static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize >
         2ull * static_cast<unsigned long long>(st.st_size) + (1ull << 20);
}

std::string temporary_copy(const std::string& source, const std::string& dir, const std::string& filename) {
  // A pipe, a device, a link into /proc or round in a circle in a photo's place is named as such.
  if (std::optional<std::string> kind = not_a_photo_file(source)) {
    throw Error("couldn't copy file: " + *kind);
  }
  // Non-blocking, so a FIFO or a device put there meanwhile fails here instead of waiting.
  FileDescriptor from(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (from.get() < 0) copy_failed(errno, source);
  struct stat st {};
  if (::fstat(from.get(), &st) != 0) copy_failed(errno, source);
  if (!S_ISREG(st.st_mode)) copy_failed(EINVAL, source);

  if (std::filesystem::path(dir) == export_work_dir()) {
    std::error_code ec;
    std::filesystem::create_directories(export_work_dir().parent_path(), ec);
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
      if (folder_refuses(errno) || errno == ENOENT) work_folder_failed(errno, dir);
      copy_failed(errno, dir);
    }
  }
  const NameParts parts = name_parts(filename);
  const std::string suffix = parts.extension ? "." + *parts.extension : "";
  std::string path = dir + "/" + std::string(kTemporaryPrefix) + maker_text(this_process()) + "-XXXXXX" + suffix;
  OwnCopies& own = own_copies();
  FileDescriptor to;
  {
    // Listed before it exists, so an exit in between cannot miss it.
    std::lock_guard<std::mutex> lock(own.mutex);
    to = FileDescriptor(::mkostemps(path.data(), static_cast<int>(suffix.size()), O_CLOEXEC));
    if (to.get() < 0) {
      if (folder_refuses(errno)) work_folder_failed(errno, path);
      copy_failed(errno, path);
    }
    own.paths.insert(path);
  }
  bool write_failed = false;
  int error = copy_bytes(from.get(), to.get(), &write_failed);
  if (error == 0 && ::fchmod(to.get(), st.st_mode & 07777) != 0) error = errno;
  if (error == 0 && ::close(to.release()) != 0) error = errno, write_failed = true;
  if (error != 0) {
    remove_temporary_copy(path);
    if (write_failed && folder_refuses(error)) work_folder_failed(error, path);
    copy_failed(error, path);
  }
  return path;
}

std::string publish_copy(const std::string& work, const std::string& dest_dir, const std::string& filename,
                         std::set<std::string>& used) {
  FileDescriptor unnamed;
  try {
    unnamed = unnamed_copy(work, dest_dir);
  } catch (const Error&) {
    remove_temporary_copy(work);
    throw;
  }
  if (!unnamed.valid()) return publish_by_rename(work, dest_dir, filename, used);
  try {
    std::string name = place_under_free_name(dest_dir, filename, used,
                                             [&](const std::string& target) { return link_unnamed(unnamed.get(), target); });
    remove_temporary_copy(work);
    return name;
  } catch (const Error&) {
    remove_temporary_copy(work);
    throw;
  }
}

std::string publish_by_rename(const std::string& work, const std::string& dest_dir, const std::string& filename,
                              std::set<std::string>& used) {
  std::string staged;
  try {
    staged = same_disk(work, dest_dir) ? work : temporary_copy(work, dest_dir, filename);
    std::string name = place_under_free_name(dest_dir, filename, used, [&](const std::string& target) {
      return rename_without_replacing(staged, target);
    });
    forget(staged);
    remove_temporary_copy(work);
    return name;
  } catch (const Error&) {
    if (!staged.empty()) remove_temporary_copy(staged);
    remove_temporary_copy(work);
    throw;
  }
}

void remove_temporary_copy(const std::string& temporary) {
  unlink_copy(temporary);
  forget(temporary);
}

void remove_stale_temporary_copies(const std::string& dest_dir) {
  DIR* dir = ::opendir(dest_dir.c_str());
  if (dir == nullptr) return;
  const Maker& self = this_process();
  std::vector<std::string> work_folders;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    const std::string path = dest_dir + "/" + name;
    if (std::optional<Maker> maker = maker_after(kFallbackPrefix, name)) {
      struct stat st {};
      // Only a private folder of this user's, never one of a process still at work.
      if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
          (maker->pid == self.pid || !still_at_work(*maker))) {
        work_folders.push_back(path);
      }
      continue;
    }
    const std::optional<Maker> maker = maker_after(kTemporaryPrefix, name);
    if (!maker) continue;
    if (maker->pid != self.pid && still_at_work(*maker)) continue;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
  }
  ::closedir(dir);
  // The hidden work folders of exports that had no room at home: their copies, then the folder.
  for (const std::string& folder : work_folders) {
    remove_stale_temporary_copies(folder);
    ::rmdir(folder.c_str());
  }
}

void remove_own_temporary_copies() {
  OwnCopies& own = own_copies();
  std::lock_guard<std::mutex> lock(own.mutex);
  // A child forked from this process does not own them.
  if (own.maker != ::getpid()) return;
  for (const std::string& path : own.paths) unlink_copy(path);
  own.paths.clear();
}

}  // namespace phorvex
