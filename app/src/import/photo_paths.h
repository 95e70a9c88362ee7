// Path rules of importing: which files are photos, paths compared component by component (so a
// trailing "/" or a doubled "/" makes no difference), and a path's parent. Paths are byte
// strings; Linux names need not be UTF-8.
// Pure functions; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace phorvex {

// The name's extension (lower-cased) is one of the 26 supported ones: jpg, jpeg, png, tif, tiff,
// heic, heif, hif, psd, cr2, cr3, crw, nef, arw, dng, raf, rw2, orf, ori, x3f, srw, iiq, 3fr, mrw, gpr, fff.
bool is_supported_photo(std::string_view path);

// The path written from its components: no empty or "." components, no trailing "/"
// ("/a//b/./" -> "/a/b"); "/" stays "/".
std::string normalized_path(std::string_view path);

// The parent of a normalized path ("/a/b" -> "/a", "/a" -> "/"); none for "/" and for a single
// relative component.
std::optional<std::string> parent_path(std::string_view normalized);

// Whether `root` is a leading part of `path`, component by component: /a/b covers /a/b and
// /a/b/c.jpg, not /a/bc.jpg.
bool path_is_within(std::string_view path, std::string_view root);

// "<dir>/<name>", without doubling the "/" of the root folder.
std::string join_path(std::string_view dir, std::string_view name);

}  // namespace phorvex
