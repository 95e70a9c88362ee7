#include "app/platform/desktop_trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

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

// The highest folder above `dir` that is still on device `dev`: the mount's top folder.
fs::path mount_top(fs::path dir, dev_t dev) {
  while (dir.has_relative_path()) {
    fs::path up = dir.parent_path();
    struct stat st;
    if (::stat(up.c_str(), &st) != 0 || st.st_dev != dev) break;
    dir = up;
  }
  return dir;
}

struct TrashPlace {
  fs::path trash;     // the folder holding files/ and info/
  fs::path top;       // paths in .trashinfo are relative to this, or absolute when empty
};

// The Trash for an item on device `dev` whose parent folder is `parent`.
TrashPlace trash_for(const fs::path& parent, dev_t dev) {
  fs::path data_home = paths::data_home_dir();
  std::error_code ec;
  fs::create_directories(data_home, ec);
  fs::path home_trash = data_home / "Trash";
  struct stat st;
  if (::stat(data_home.c_str(), &st) == 0 && st.st_dev == dev) return {prepare_trash(home_trash), {}};

  fs::path top = mount_top(parent, dev);
  const std::string uid = std::to_string(::geteuid());
  fs::path shared = top / ".Trash";
  if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
    try {
      return {prepare_trash(shared / uid), top};
    } catch (const Error&) {
      // fall through to the per-user folder at the top
    }
  }
  return {prepare_trash(top / (".Trash-" + uid)), top};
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

std::string move_to_trash(const std::string& path) {
  std::error_code ec;
  fs::path item = fs::absolute(fs::path(path), ec).lexically_normal();
  if (ec) throw Error(ec.message());
  if (!item.has_filename()) item = item.parent_path();
  struct stat st;
  if (::lstat(item.c_str(), &st) != 0) throw_errno(errno);
  if (!item.has_relative_path()) throw Error("the root folder can't be moved to the Trash");

  TrashPlace place = trash_for(item.parent_path(), st.st_dev);
  const std::string recorded =
      place.top.empty() ? item.string() : item.lexically_relative(place.top).string();
  const std::string info_text = "[Trash Info]\nPath=" + percent_encode(recorded) +
                                "\nDeletionDate=" + local_time_now() + "\n";

  const fs::path base = item.filename();
  for (int n = 1; n <= 100000; ++n) {
    const std::string name = candidate_name(base, n);
    const fs::path info_file = place.trash / "info" / (name + ".trashinfo");
    if (!reserve_name(info_file, info_text)) continue;
    const fs::path target = place.trash / "files" / name;
    int err = rename_no_replace(item.string(), target.string());
    if (err == 0) return target.string();
    ::unlink(info_file.c_str());
    if (err != EEXIST) throw_errno(err);
  }
  throw Error("the Trash has no free name for " + base.string());
}

int put_back_from_trash(const std::string& trashed_path, const std::string& original_path) {
  int err = rename_no_replace(trashed_path, original_path);
  if (err != 0) return err;
  fs::path trashed(trashed_path);
  if (trashed.parent_path().filename() == "files") {
    fs::path info = trashed.parent_path().parent_path() / "info" /
                    (trashed.filename().string() + ".trashinfo");
    ::unlink(info.c_str());
  }
  return 0;
}

}  // namespace phorvex
