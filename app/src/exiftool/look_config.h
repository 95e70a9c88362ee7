// The ExifTool configuration file that defines the composite tag PhorvexCameraLook (the camera's
// film simulation or picture style as readable text, even under -n). The file is Perl that
// ExifTool runs, so it lives only in the private per-user temporary folder, is written through a
// temporary file and a rename, and is read back without following links.
// Thread-safety: look_config_path() may be called from any thread; the first call writes the file
// (others wait for it) and every later call answers the stored result.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace phorvex {

// The configuration text, byte for byte.
extern const std::string_view LOOK_CONFIG_TEXT;

// The configuration file's name inside the private temporary folder, named after the version of
// the program that writes it: "phorvex-0.1.32.config" in the application, "phorvex-0.1.0.config"
// in the preview plug-in (its build sets PHORVEX_LOOK_CONFIG_NAME).
extern const char* const kLookConfigFileName;

// Makes sure the file at `path` holds exactly LOOK_CONFIG_TEXT: leaves a matching file (a regular
// file of ours, not a link) untouched, otherwise replaces it atomically. False when it can't.
bool ensure_look_config(const std::filesystem::path& path);

// The configuration file's path once it is in place, or none when it couldn't be written. Decided
// once per process.
std::optional<std::filesystem::path> look_config_path();

// Tests only: forget the decision so the next call decides again.
void reset_look_config_for_test();

}  // namespace phorvex
