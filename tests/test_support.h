// Helpers shared by the native tests: temporary folders, fixture paths, a temporary HOME.
// Test-only and not thread-safe where they change the process environment (HOME).
#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace phorvex::testing {

// A fresh folder under the system temporary folder, removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Points HOME at a temporary folder (XDG_DATA_HOME and XDG_RUNTIME_DIR cleared) for the object's
// lifetime and restores the previous values afterwards.
class ScopedHome {
 public:
  ScopedHome();
  ~ScopedHome();
  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  TempDir dir_;
  std::string old_home_, old_xdg_data_, old_xdg_runtime_;
  bool had_home_, had_xdg_data_, had_xdg_runtime_;
};

std::filesystem::path fixtures_dir();
// Copies one fixture image into `dir` (made writable) and answers the copy's path.
std::filesystem::path copy_fixture(const std::string& name, const std::filesystem::path& dir);
std::filesystem::path source_dir();
std::filesystem::path binary_dir();
std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);

// Runs `run` in a child process (which may change its own limits) with the file-creation mask
// 022: as the user "nobody", owning `dir`, when the tests run as root, since root may write where
// users may not. Answers what `run` answered, "the child died" when it did not end normally, or
// none when the tests run as root and can't become that user.
std::optional<std::string> run_as_user(const std::filesystem::path& dir,
                                       const std::function<std::string()>& run);

// The message of what `f` throws, or "(no error)".
inline std::string error_message(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace phorvex::testing
