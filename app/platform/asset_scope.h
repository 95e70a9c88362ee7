// Asset scope: what the web view's `asset:` scheme may serve (regular files inside the real
// thumbnail folder, nothing else) and the small URL helpers the two page schemes share.
// Thread-safety: free functions without state; safe from any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/src/core/percent_decode.h"

namespace phorvex {

// The absolute path an `asset://localhost/<percent-encoded path>` URL names, when it is a regular
// file inside the real thumbnail folder after resolving every link and ".." (realpath); nullopt
// for anything else (other hosts, missing files, folders, links leading out, the folder itself).
std::optional<std::filesystem::path> resolve_thumbnail_url(std::string_view url,
                                                           const std::filesystem::path& thumbnails_dir);

// The same rule for a path already decoded (the test server's thumbnail route). A relative path
// is taken from the root, as in the URL form.
std::optional<std::filesystem::path> resolve_thumbnail_path(std::string_view path,
                                                            const std::filesystem::path& thumbnails_dir);

// The path part of an `app://localhost/...` URL ("/index.html" for the bare root), without query
// or fragment; nullopt for another host or a malformed escape.
std::optional<std::string> app_url_path(std::string_view url);

// Content type from the file name's extension ("application/octet-stream" when unknown).
std::string content_type_for(std::string_view path);

}  // namespace phorvex
