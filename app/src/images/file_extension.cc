/*
 * Both lookups work on views of the caller's path and never touch the file system. The extension
 * is cut from the last component, so a dot in a directory name can't be taken for one.
 */
#include "app/src/images/file_extension.h"

#include "app/src/core/unicode_text.h"
#include "app/src/core/utf8.h"

namespace phorvex {

std::optional<std::string_view> last_path_component(std::string_view path) {
  while (!path.empty()) {
    if (path.back() == '/') {
      path.remove_suffix(1);
    } else if (path == "." || (path.size() >= 2 && path.substr(path.size() - 2) == "/.")) {
      // Only the dot goes here and the slash goes on the next round: "/a/./" shrinks to "/a/.",
      // "/a/" and then "/a".
      path.remove_suffix(1);
    } else {
      break;
    }
  }
  if (path.empty()) return std::nullopt;
  size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name == "..") return std::nullopt;
  return name;
}

std::optional<std::string> lowercase_extension(std::string_view path) {
  auto name = last_path_component(path);
  if (!name) return std::nullopt;
  size_t dot = name->rfind('.');
  // A name that ends in a dot passes this test and yields an empty extension, not none.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  std::string_view extension = name->substr(dot + 1);
  if (!is_valid_utf8(extension)) return std::nullopt;
  return unicode_lower(extension);
}

bool is_direct_image_extension(const std::optional<std::string>& extension) {
  if (!extension) return false;
  const std::string& e = *extension;
  return e == "jpg" || e == "jpeg" || e == "png" || e == "tif" || e == "tiff" || e == "heic" ||
         e == "heif" || e == "hif";
}

}  // namespace phorvex
