#include "app/platform/paths.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "app/src/core/error.h"

namespace fs = std::filesystem;

namespace phorvex::paths {

namespace {

const char* env_nonempty(const char* name) {
  const char* v = std::getenv(name);
  return (v && *v) ? v : nullptr;
}

// Creates `dir` (not its parents) as 0700 when missing and checks it is a real directory owned by
// this user with no access for others.
bool ensure_private_dir(const fs::path& dir, std::string& why) {
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    why = std::strerror(errno);
    return false;
  }
  struct stat st;
  if (lstat(dir.c_str(), &st) != 0) {
    why = std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    why = "not a directory";
    return false;
  }
  if (st.st_uid != geteuid()) {
    why = "owned by another user";
    return false;
  }
  if ((st.st_mode & 077) != 0) {
    if (chmod(dir.c_str(), 0700) != 0) {
      why = std::strerror(errno);
      return false;
    }
  }
  return true;
}

// Folders made by made_private_dir, removed when the process ends. Each belongs to the process
// that made it: a child forked from that process never removes it.
struct MadeDirs {
  std::mutex mutex;
  std::vector<fs::path> dirs;
  pid_t maker = getpid();
};

MadeDirs& made_dirs() {
  static MadeDirs* made = [] {
    static MadeDirs cell;
    std::atexit([] { remove_private_temp_dirs(); });
    return &cell;
  }();
  return *made;
}

// A private folder of this process in a shared folder such as /tmp, under a name nobody can
// guess beforehand (mkdtemp: "phorvex-" and six random characters, made 0700). Another user who
// could create a predictable name first would otherwise own the folder our files go to. Made
// once per process and base; later calls answer it again while it is still ours.
fs::path made_private_dir(const fs::path& base) {
  MadeDirs& made = made_dirs();
  std::lock_guard<std::mutex> lock(made.mutex);
  std::string why;
  for (const fs::path& dir : made.dirs) {
    if (dir.parent_path() == base && ensure_private_dir(dir, why)) return dir;
  }
  std::string name = (base / "phorvex-XXXXXX").string();
  if (mkdtemp(name.data()) == nullptr) {
    throw Error("could not make a private temporary folder in " + base.string() + ": " +
                std::strerror(errno));
  }
  if (!ensure_private_dir(name, why)) {
    throw Error("private temporary folder " + name + " is not usable: " + why);
  }
  made.dirs.push_back(name);
  return name;
}

}  // namespace

fs::path home_dir() {
  if (const char* home = env_nonempty("HOME")) return fs::path(home);
  std::vector<char> buf(16384);
  struct passwd pw;
  struct passwd* result = nullptr;
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result &&
      result->pw_dir && *result->pw_dir) {
    return fs::path(result->pw_dir);
  }
  throw Error("could not determine the home folder");
}

fs::path data_home_dir() {
  if (const char* xdg = env_nonempty("XDG_DATA_HOME")) {
    fs::path p(xdg);
    if (p.is_absolute()) return p;
  }
  return home_dir() / ".local" / "share";
}

fs::path app_data_dir() { return data_home_dir() / kAppIdentifier; }

fs::path executable_path() {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  if (ec) throw Error("could not determine the executable path: " + ec.message());
  return p;
}

fs::path resource_dir() {
  fs::path exe_dir = executable_path().parent_path();
  std::error_code ec;
  fs::path installed = exe_dir / ".." / "share" / "phorvex";
  if (fs::is_directory(installed, ec)) return fs::weakly_canonical(installed, ec);
  fs::path build_tree = exe_dir / "resources";
  if (fs::is_directory(build_tree, ec)) return build_tree;
  throw Error("no resource folder beside " + exe_dir.string());
}

fs::path private_temp_dir() {
  std::string why;
  if (const char* runtime = env_nonempty("XDG_RUNTIME_DIR")) {
    fs::path base(runtime);
    struct stat st;
    if (base.is_absolute() && stat(base.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == geteuid()) {
      fs::path dir = base / "phorvex";
      if (ensure_private_dir(dir, why)) return dir;
    }
  }
  fs::path base = "/tmp";
  if (const char* tmp = env_nonempty("TMPDIR")) {
    if (fs::path(tmp).is_absolute()) base = tmp;
  }
  return made_private_dir(base);
}

void remove_private_temp_dirs() {
  MadeDirs& made = made_dirs();
  std::lock_guard<std::mutex> lock(made.mutex);
  if (getpid() != made.maker) return;
  std::error_code ignored;
  for (const fs::path& dir : made.dirs) fs::remove_all(dir, ignored);
  made.dirs.clear();
}

fs::path quicklook_plugin_dir() {
  fs::path exe_dir = executable_path().parent_path();
  std::error_code ec;
  fs::path installed = exe_dir / ".." / "lib" / "phorvex" / "quicklook";
  if (fs::is_directory(installed, ec)) return fs::weakly_canonical(installed, ec);
  return exe_dir / "quicklook";
}

fs::path config_dir() {
  if (const char* xdg = env_nonempty("XDG_CONFIG_HOME")) {
    fs::path p(xdg);
    if (p.is_absolute()) return p;
  }
  return home_dir() / ".config";
}

fs::path plugin_registry_file() { return config_dir() / "phorvex" / "plugins"; }

fs::path quicklook_defaults_file() {
  return config_dir() / (std::string(kAppIdentifier) + ".quicklook") / "defaults.json";
}

fs::path plugin_tool_path() { return executable_path().parent_path() / "phorvex-plugins"; }

}  // namespace phorvex::paths
