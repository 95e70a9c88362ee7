#include "app/platform/desktop_trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "app/platform/mount_table.h"
#include "app/platform/paths.h"
#include "app/platform/regular_file.h"
#include "app/src/core/error.h"

namespace fs = std::filesystem;

namespace phorvex {

namespace {

[[noreturn]] void throw_errno(int err) { throw Error(system_error_text(err)); }

// Creates `dir` as 0700 when missing and checks that it is a real folder of this user.
void ensure_own_dir(const fs::path& dir) {
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) throw_errno(errno);
  struct stat st;
  if (::lstat(dir.c_str(), &st) != 0) throw_errno(errno);
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
    throw Error("the Trash folder " + dir.string() + " is not a folder of this user");
  }
}

// A Trash folder with its files/ and info/ folders in place.
fs::path prepare_trash(const fs::path& trash) {
  ensure_own_dir(trash);
  ensure_own_dir(trash / "files");
  ensure_own_dir(trash / "info");
  return trash;
}

struct TrashPlace {
  fs::path trash;     // the folder holding files/ and info/
  fs::path top;       // paths in .trashinfo are relative to this, or absolute when empty
};

// The Trash at a mount's top folder: the administrator's shared .Trash (sticky, not a link) with
// a folder for this user, else .Trash-$uid. None when neither can be made or used.
std::optional<TrashPlace> top_trash(const fs::path& top) {
  const std::string uid = std::to_string(::geteuid());
  fs::path shared = top / ".Trash";
  struct stat st;
  if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
    try {
      return TrashPlace{prepare_trash(shared / uid), top};
    } catch (const Error&) {
      // the per-user folder at the top is next
    }
  }
  try {
    return TrashPlace{prepare_trash(top / (".Trash-" + uid)), top};
  } catch (const Error&) {
    return std::nullopt;
  }
}

// The Trash for an item on device `dev` whose folder, links resolved, is `real_parent`: the
// home's when the item is on the home's file system; else the Trash at the top of the item's
// mount, when that top is on the item's device and its Trash can be used; else the home's.
TrashPlace trash_for(const fs::path& real_parent, dev_t dev) {
  fs::path data_home = paths::data_home_dir();
  std::error_code ec;
  fs::create_directories(data_home, ec);
  struct stat st;
  if (::stat(data_home.c_str(), &st) != 0 || st.st_dev != dev) {
    const fs::path top =
        mount_top_directory(real_parent.string(), read_mount_points().value_or(std::vector<std::string>{}));
    if (::stat(top.c_str(), &st) == 0 && st.st_dev == dev) {
      if (std::optional<TrashPlace> place = top_trash(top)) return *place;
    }
  }
  return {prepare_trash(home_trash_dir()), {}};
}

// Copies the file or link `from` (status `st`) to `to`, which must not exist yet: content,
// permissions and times. Answers 0 or the errno; a failed copy leaves nothing at `to`.
int copy_no_replace(const std::string& from, const std::string& to, const struct stat& st) {
  if (S_ISLNK(st.st_mode)) {
    std::error_code ec;
    fs::path target = fs::read_symlink(from, ec);
    if (ec) return ec.value();
    return ::symlink(target.c_str(), to.c_str()) == 0 ? 0 : errno;
  }
  if (!S_ISREG(st.st_mode)) return EXDEV;
  FileDescriptor in(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!in.valid()) return errno;
  FileDescriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!out.valid()) return errno;
  int err = 0;
  std::vector<char> buf(1 << 20);
  for (;;) {
    ssize_t n = ::read(in.get(), buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = errno;
      break;
    }
    if (n == 0) break;
    err = write_all(out.get(), std::string_view(buf.data(), static_cast<size_t>(n)));
    if (err != 0) break;
  }
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  if (err == 0 && ::fchmod(out.get(), st.st_mode & 07777) != 0) err = errno;
  if (err == 0 && ::futimens(out.get(), times) != 0) err = errno;
  if (err == 0 && ::fsync(out.get()) != 0) err = errno;
  if (err == 0 && ::close(out.release()) != 0) err = errno;
  if (err != 0) ::unlink(to.c_str());
  return err;
}

// Path= value: every byte except unreserved characters and "/" written as %XX.
std::string percent_encode(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (keep) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string local_time_now() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  return buf;
}

// The n-th name tried for `base`: the name itself, then "stem.2.ext", "stem.3.ext", ...
std::string candidate_name(const fs::path& base, int n) {
  if (n == 1) return base.string();
  return base.stem().string() + "." + std::to_string(n) + base.extension().string();
}

// Creates info/NAME.trashinfo exclusively; false when the name is taken.
bool reserve_name(const fs::path& info_file, const std::string& contents) {
  int fd = ::open(info_file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno == EEXIST) return false;
    throw_errno(errno);
  }
  int err = write_all(fd, contents);
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) {
    ::unlink(info_file.c_str());
    throw_errno(err);
  }
  return true;
}

}  // namespace

std::string system_error_text(int err) {
  return std::error_code(err, std::generic_category()).message();
}

int rename_no_replace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  int err = errno;
  if (err != EINVAL && err != ENOSYS) return err;
  // The file system doesn't take the flag: check first, then a plain rename.
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0) return EEXIST;
  if (::rename(from.c_str(), to.c_str()) != 0) return errno;
  return 0;
}

int copy_no_replace(const std::string& from, const std::string& to) {
  struct stat st;
  if (::lstat(from.c_str(), &st) != 0) return errno;
  return copy_no_replace(from, to, st);
}

int move_no_replace(const std::string& from, const std::string& to) {
  int err = rename_no_replace(from, to);
  if (err != EXDEV) return err;
  struct stat st;
  if (::lstat(from.c_str(), &st) != 0) return errno;
  err = copy_no_replace(from, to, st);
  if (err != 0) return err;
  if (::unlink(from.c_str()) != 0) {
    err = errno;
    ::unlink(to.c_str());
    return err;
  }
  return 0;
}

fs::path home_trash_dir() { return paths::data_home_dir() / "Trash"; }

bool is_trash_folder_name(std::string_view name) {
  if (name == ".Trash") return true;
  constexpr std::string_view prefix = ".Trash-";
  if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return false;
  for (char c : name.substr(prefix.size())) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string move_to_trash(const std::string& path) {
  std::error_code ec;
  fs::path item = fs::absolute(fs::path(path), ec).lexically_normal();
  if (ec) throw Error(ec.message());
  if (!item.has_filename()) item = item.parent_path();
  struct stat st;
  if (::lstat(item.c_str(), &st) != 0) throw_errno(errno);
  if (!item.has_relative_path()) throw Error("the root folder can't be moved to the Trash");

  // The item's own name is kept (a link is trashed as the link); the folders above it are
  // resolved, so a folder reached through a link is placed on the disk it really is on.
  const fs::path real_parent = fs::canonical(item.parent_path(), ec);
  if (ec) throw Error(ec.message());
  const fs::path real_item = real_parent / item.filename();
  TrashPlace place = trash_for(real_parent, st.st_dev);
  const std::string recorded =
      place.top.empty() ? real_item.string() : real_item.lexically_relative(place.top).string();
  const std::string info_text = "[Trash Info]\nPath=" + percent_encode(recorded) +
                                "\nDeletionDate=" + local_time_now() + "\n";

  const fs::path base = item.filename();
  for (int n = 1; n <= 100000; ++n) {
    const std::string name = candidate_name(base, n);
    const fs::path info_file = place.trash / "info" / (name + ".trashinfo");
    if (!reserve_name(info_file, info_text)) continue;
    const fs::path target = place.trash / "files" / name;
    int err = move_no_replace(item.string(), target.string());
    if (err == 0) return target.string();
    ::unlink(info_file.c_str());
    if (err != EEXIST) throw_errno(err);
  }
  throw Error("the Trash has no free name for " + base.string());
}

namespace {

// Removes the .trashinfo record of the item at `trashed_path`, if it has one.
void forget_trash_record(const std::string& trashed_path) {
  fs::path trashed(trashed_path);
  if (trashed.parent_path().filename() == "files") {
    fs::path info = trashed.parent_path().parent_path() / "info" /
                    (trashed.filename().string() + ".trashinfo");
    ::unlink(info.c_str());
  }
}

}  // namespace

int put_back_from_trash(const std::string& trashed_path, const std::string& original_path) {
  int err = move_no_replace(trashed_path, original_path);
  if (err != 0) return err;
  forget_trash_record(trashed_path);
  return 0;
}

int discard_from_trash(const std::string& trashed_path) {
  if (::unlink(trashed_path.c_str()) != 0) return errno;
  forget_trash_record(trashed_path);
  return 0;
}

}  // namespace phorvex
