// paths: every location the native side uses, answered in one place so tests can point them at a
// temporary HOME. Reads the environment on every call (HOME, XDG_DATA_HOME, XDG_RUNTIME_DIR,
// TMPDIR); thread-safe as long as nobody changes the environment concurrently.
#pragma once

#include <filesystem>
#include <string>

namespace phorvex::paths {

inline constexpr const char* kAppIdentifier = "com.kestrane.app";

// HOME when set and not empty, else the account record's home directory; throws Error when
// neither gives a path.
std::filesystem::path home_dir();

// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share.
std::filesystem::path data_home_dir();

// $XDG_DATA_HOME/com.kestrane.app, by default $HOME/.local/share/com.kestrane.app.
std::filesystem::path app_data_dir();

// The running executable's absolute path (/proc/self/exe).
std::filesystem::path executable_path();

// Resource folder: ../share/phorvex beside the installed executable when it exists, else the
// build tree's resources/ beside the executable. Throws Error when neither exists.
std::filesystem::path resource_dir();

// A per-user private temporary folder (mode 0700, owned by the user, not a link), created when
// missing: $XDG_RUNTIME_DIR/phorvex when usable, else a folder of this process made by mkdtemp
// in $TMPDIR (or /tmp), "phorvex-" and six random characters, removed when the process ends.
// A folder that exists with the wrong owner or mode is refused with an Error.
std::filesystem::path private_temp_dir();

// Removes the temporary folders private_temp_dir made in this process (never
// $XDG_RUNTIME_DIR/phorvex, which outlives it). Runs by itself at exit(); a road out of the
// process that skips the exit handlers (_Exit, abort, a signal) calls it first. Does nothing in a
// child forked from the process that made them.
void remove_private_temp_dirs();

// The preview plug-in folder, derived from the executable's path.
std::filesystem::path quicklook_plugin_dir();

// $XDG_CONFIG_HOME when absolute, else $HOME/.config.
std::filesystem::path config_dir();

// The per-user registry of preview plug-ins kept by phorvex-plugins: config_dir()/phorvex/plugins.
std::filesystem::path plugin_registry_file();

// The preview plug-in's stored preferences:
// config_dir()/com.kestrane.app.quicklook/defaults.json.
std::filesystem::path quicklook_defaults_file();

// The preview plug-in tool built beside the executable (phorvex-plugins).
std::filesystem::path plugin_tool_path();

}  // namespace phorvex::paths
