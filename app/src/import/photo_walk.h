// The directory walk of imports and rescans: every regular file below a start path that passes
// is_supported_photo, in the order the file system lists entries (nothing sorted), descending
// into every directory and into other mounted file systems. The start path is followed when it
// is a symbolic link; no link below it is (a link to a directory isn't entered, a link to a file
// isn't a regular file). Hidden names are walked like any other, except the Trash: folders named
// .Trash or .Trash-<uid> and the home's Trash are not entered. Nor is the program's own data
// folder (catalog, thumbnails), known by its identity whatever path reaches it; a start inside it
// yields nothing. What can't be read is skipped.
// A supported file whose path isn't valid UTF-8 is left out and counted: its catalog text would
// be lossy, and two such files could fall onto one row.
// Thread-safety: blocking; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace phorvex {

struct PhotoWalk {
  std::vector<std::string> files;  // walk order; each is the start path joined with names
  std::vector<std::string> invalid_names;  // supported files left out for a name that isn't UTF-8
};

// A start path that is a supported regular file yields just that file; one that doesn't exist or
// can't be read yields nothing.
PhotoWalk walk_photos(const std::string& start);

}  // namespace phorvex
