// The desktop opener through GIO: URLs with the default handler, a path with its default
// application or with a named .desktop application (by id or by .desktop file path; never a
// command line), and revealing a file in the file manager. Each answers an error text or nothing.
// Thread-safety: any thread (GIO launches without a display-bound launch context).
#pragma once

#include <optional>
#include <string>

namespace phorvex {

std::optional<std::string> launch_uri(const std::string& uri);
std::optional<std::string> launch_path_with(const std::string& path, const std::string& app);
std::optional<std::string> reveal_in_file_manager(const std::string& path);

}  // namespace phorvex
