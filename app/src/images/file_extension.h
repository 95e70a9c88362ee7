// The name parts of an image file's path that decide how it is read: its last component and its
// lower-cased extension. Paths are raw bytes (Linux file names need not be UTF-8).
// Pure functions; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace phorvex {

// The last component of `path`, ignoring trailing "/" and "." components; none for a root, an
// empty path, or a path whose last component is "..".
std::optional<std::string_view> last_path_component(std::string_view path);

// The text after the last "." of the last component, lower-cased (full Unicode lower-casing);
// none when there is no component, no ".", the only "." is the first character (".jpg"), or the
// text is not valid UTF-8.
std::optional<std::string> lowercase_extension(std::string_view path);

// "jpg", "jpeg", "png", "tif", "tiff", "heic", "heif" or "hif": the files our own decoders read
// directly.
bool is_direct_image_extension(const std::optional<std::string>& extension);

}  // namespace phorvex
