/*
 * Turns the URLs a web view asks for into something that can be served: `asset:` URLs into real
 * files below the thumbnail folder, `app:` URLs into decoded path keys. Both routes strip scheme,
 * host, query and fragment before percent-decoding, so an encoded "?" or "#" stays part of the
 * name. The thumbnail route then compares fully resolved paths, while the app route never touches
 * the file system.
 */
#include "app/platform/asset_scope.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace phorvex {

namespace {

// The part of `url` after "<scheme>://localhost", without query or fragment; nullopt when the
// scheme or host differs.
std::optional<std::string_view> localhost_path(std::string_view url, std::string_view scheme) {
  std::string prefix = std::string(scheme) + "://localhost";
  if (url.substr(0, prefix.size()) != prefix) return std::nullopt;
  std::string_view rest = url.substr(prefix.size());
  if (!rest.empty() && rest.front() != '/') return std::nullopt;  // e.g. localhost.evil
  size_t end = rest.find_first_of("?#");
  if (end != std::string_view::npos) rest = rest.substr(0, end);
  return rest;
}

std::optional<fs::path> real_path(const fs::path& path) {
  char buffer[PATH_MAX];
  // realpath fails on a path that does not exist, so a missing file or thumbnail folder ends as
  // nullopt.
  if (!::realpath(path.c_str(), buffer)) return std::nullopt;
  return fs::path(buffer);
}

}  // namespace

std::optional<fs::path> resolve_thumbnail_url(std::string_view url, const fs::path& thumbnails_dir) {
  auto encoded = localhost_path(url, "asset");
  if (!encoded || encoded->empty()) return std::nullopt;
  // Drops the slash after the host: "/%2Ftmp%2Fa.jpg" decodes to "/tmp/a.jpg", while "/tmp/a.jpg"
  // becomes "tmp/a.jpg" and gets its slash back in resolve_thumbnail_path.
  auto decoded = percent_decode(encoded->substr(1));
  if (!decoded) return std::nullopt;
  return resolve_thumbnail_path(*decoded, thumbnails_dir);
}

std::optional<fs::path> resolve_thumbnail_path(std::string_view path, const fs::path& thumbnails_dir) {
  // A NUL byte would end the path early once it is passed on as a C string.
  if (path.empty() || path.find('\0') != std::string_view::npos) return std::nullopt;
  std::string absolute(path);
  if (absolute.front() != '/') absolute.insert(absolute.begin(), '/');
  auto folder = real_path(thumbnails_dir);
  auto file = real_path(absolute);
  if (!folder || !file) return std::nullopt;
  // The added "/" keeps a sibling such as "thumbnails2" from matching "thumbnails", and refuses
  // the folder itself.
  if (file->string().rfind(folder->string() + "/", 0) != 0) return std::nullopt;
  struct stat info;
  if (::stat(file->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return file;
}

std::optional<std::string> app_url_path(std::string_view url) {
  auto encoded = localhost_path(url, "app");
  if (!encoded) return std::nullopt;
  auto decoded = percent_decode(*encoded);
  if (!decoded) return std::nullopt;
  if (decoded->empty() || *decoded == "/") return std::string("/index.html");
  return decoded;
}

std::string content_type_for(std::string_view path) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
  };
  for (const auto& [extension, type] : kTypes) {
    std::string_view ext(extension);
    // The comparison is case-sensitive, so "a.JPG" falls through to the default type.
    if (path.size() >= ext.size() && path.substr(path.size() - ext.size()) == ext) return type;
  }
  return "application/octet-stream";
}

}  // namespace phorvex
