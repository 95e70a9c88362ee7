/*
 * Gives tests throwaway folders, a temporary HOME, fixture copies, whole-file reads and writes,
 * and a way to run code without root's rights. Folder and environment changes are tied to object
 * lifetimes, so leaving a scope undoes them. The environment belongs to the whole process, so
 * nested homes must end in reverse order of creation. Running as another user forks a child, which
 * sends its answer back through a pipe.
 */
#include "tests/test_support.h"

#include <grp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace phorvex::testing {

TempDir::TempDir() {
  std::string tmpl = (fs::temp_directory_path() / "phorvex-test-XXXXXX").string();
  // mkdtemp replaces the X's inside the buffer itself, so the path is taken from it only after the
  // call.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Restore write permission on anything a test made read-only, then remove.
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    // An entry gains owner access before the iterator advances into it, so a folder locked by a
    // test can still be entered and emptied.
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(path_, ec);
}

namespace {

// The result tells an unset variable from one set to an empty string, which restore_env must treat
// differently.
bool save_env(const char* name, std::string& value) {
  const char* v = std::getenv(name);
  if (v) value = v;
  return v != nullptr;
}

void restore_env(const char* name, bool had, const std::string& value) {
  if (had) setenv(name, value.c_str(), 1); else unsetenv(name);
}

}  // namespace

ScopedHome::ScopedHome() {
  had_home_ = save_env("HOME", old_home_);
  had_xdg_data_ = save_env("XDG_DATA_HOME", old_xdg_data_);
  had_xdg_runtime_ = save_env("XDG_RUNTIME_DIR", old_xdg_runtime_);
  setenv("HOME", dir_.path().c_str(), 1);
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_RUNTIME_DIR");
}

// The variables are restored before the member dir_ is destroyed, so HOME stops naming the folder
// before its removal.
ScopedHome::~ScopedHome() {
  restore_env("HOME", had_home_, old_home_);
  restore_env("XDG_DATA_HOME", had_xdg_data_, old_xdg_data_);
  restore_env("XDG_RUNTIME_DIR", had_xdg_runtime_, old_xdg_runtime_);
}

fs::path fixtures_dir() { return PHORVEX_FIXTURES_DIR; }
fs::path source_dir() { return PHORVEX_SOURCE_DIR; }
fs::path binary_dir() { return PHORVEX_BINARY_DIR; }

fs::path copy_fixture(const std::string& name, const fs::path& dir) {
  fs::path dest = dir / name;
  fs::copy_file(fixtures_dir() / name, dest, fs::copy_options::overwrite_existing);
  fs::permissions(dest, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
  return dest;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::optional<std::string> run_as_user(const fs::path& dir, const std::function<std::string()>& run) {
  constexpr int kCannotBecomeUser = 3;
  const bool as_root = ::geteuid() == 0;
  const uid_t nobody = 65534;
  if (as_root && ::chown(dir.c_str(), nobody, nobody) != 0) return std::nullopt;
  int report[2];
  if (::pipe(report) != 0) throw std::runtime_error("pipe failed");
  pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::close(report[0]);
    // Groups and gid must change first, because after setuid the process no longer has the right
    // to change them.
    if (as_root && (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)) {
      _exit(kCannotBecomeUser);
    }
    ::umask(022);
    std::string found = run();
    (void)!::write(report[1], found.data(), found.size());
    // _exit skips the exit handlers and stdio buffers inherited from the parent, so buffered
    // output isn't written twice.
    _exit(0);
  }
  ::close(report[1]);
  std::string found;
  char buffer[512];
  // Reading to end of file comes before waitpid, since a child with an answer larger than the pipe
  // holds would block forever.
  for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) found.append(buffer, n);
  ::close(report[0]);
  int status = 0;
  if (::waitpid(child, &status, 0) != child) throw std::runtime_error("waitpid failed");
  if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotBecomeUser) return std::nullopt;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child died";
  return found;
}

}  // namespace phorvex::testing
