// PluginRegistry: the per-user list of preview plug-ins that the desktop's preview host loads,
// kept by the phorvex-plugins tool in one text file (paths::plugin_registry_file()). Each
// registration is an identifier, the plug-in's folder and the user's election (use, ignore or
// none). Only folders that hold a plug-in library are taken in, each once. The file is replaced through a temporary file and a rename, so a reader never sees half
// of it.
// Thread-safety: a value type; concurrent tools may race on the file, the last rename wins.
#pragma once

#include <optional>

#include <filesystem>
#include <string>
#include <vector>

namespace phorvex {

struct PluginRegistration {
  enum class Election { kNone, kUse, kIgnore };
  std::string id;
  std::string path;
  Election election = Election::kNone;
  bool operator==(const PluginRegistration&) const = default;
};

// Why `path` is not a plug-in folder ("not a plug-in folder: PATH: ..."), or none when it is one.
std::optional<std::string> plugin_folder_problem(const std::filesystem::path& path);

class PluginRegistry {
 public:
  // An absent file is an empty registry; unreadable lines are skipped. Throws Error when the file
  // exists but cannot be read.
  static PluginRegistry load(const std::filesystem::path& file);
  // Writes the whole registry, creating the folder when missing. Throws Error.
  void save(const std::filesystem::path& file) const;

  // Registers the plug-in folder `path` (made absolute, links resolved) as `id`. Refuses, with an
  // Error that names the path, what is not a plug-in folder: a path that is missing, not a folder
  // (a file, a FIFO, a device) or a folder without a plug-in library (a regular "*.so" file); and
  // a tab or line break in either field. A registration of the same folder under the same
  // identifier is kept once: the first one stays with its election, later copies are dropped.
  void add(const std::string& id, const std::string& path);
  // Records the election on every registration of `id`; false when there is none.
  bool elect(const std::string& id, PluginRegistration::Election election);

  // The listing the query prints: one line a registration of `id` (all when empty), its mark
  // ("+" use, "-" ignore, " " none), four spaces, the identifier, a tab and the path.
  std::string listing(const std::string& id) const;

  const std::vector<PluginRegistration>& registrations() const { return entries_; }

 private:
  std::vector<PluginRegistration> entries_;
};

}  // namespace phorvex
