/*
 * Splits slash-separated byte strings into components and rebuilds or compares them from those, as
 * text alone: the disk is not consulted, so symbolic links stay unresolved and ".." is an ordinary
 * component. normalized_path and path_is_within share components(), which drops the leading slash,
 * so both test the first byte themselves to tell absolute from relative. parent_path skips the
 * split and needs input that is already normalized.
 */
#include "app/src/import/photo_paths.h"

#include <array>
#include <vector>

#include "app/src/images/file_extension.h"

namespace phorvex {

namespace {

constexpr std::array<std::string_view, 26> kSupportedExtensions = {
    "jpg", "jpeg", "png", "tif", "tiff", "heic", "heif", "hif", "psd", "cr2", "cr3", "crw", "nef",
    "arw", "dng", "raf", "rw2", "orf", "ori", "x3f", "srw", "iiq", "3fr", "mrw", "gpr", "fff"};

// The views point into the caller's bytes, which must outlive the result.
std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    std::string_view part = path.substr(start, slash - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = slash + 1;
  }
  return parts;
}

}  // namespace

bool is_supported_photo(std::string_view path) {
  std::optional<std::string> extension = lowercase_extension(path);
  if (!extension) return false;
  for (std::string_view supported : kSupportedExtensions) {
    if (*extension == supported) return true;
  }
  return false;
}

std::string normalized_path(std::string_view path) {
  const bool absolute = !path.empty() && path.front() == '/';
  std::string out = absolute ? "/" : "";
  for (std::string_view part : components(path)) {
    if (!out.empty() && out.back() != '/') out += '/';
    out += part;
  }
  return out;
}

// Only the last slash counts, so an unnormalized "/a/" would give "/a".
std::optional<std::string> parent_path(std::string_view normalized) {
  size_t slash = normalized.rfind('/');
  if (slash == std::string_view::npos || normalized == "/") return std::nullopt;
  if (slash == 0) return std::string("/");
  return std::string(normalized.substr(0, slash));
}

// A root without components matches on the first-byte test alone: "/" covers every absolute path,
// "" every relative one.
bool path_is_within(std::string_view path, std::string_view root) {
  const bool path_absolute = !path.empty() && path.front() == '/';
  const bool root_absolute = !root.empty() && root.front() == '/';
  if (path_absolute != root_absolute) return false;
  std::vector<std::string_view> p = components(path);
  std::vector<std::string_view> r = components(root);
  if (r.size() > p.size()) return false;
  for (size_t i = 0; i < r.size(); ++i) {
    if (p[i] != r[i]) return false;
  }
  return true;
}

std::string join_path(std::string_view dir, std::string_view name) {
  std::string out(dir);
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

}  // namespace phorvex
