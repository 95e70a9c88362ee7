// A sidecar hides its photo's keywords with an empty keyword list: XMP-dc:Subject present and
// holding no entry (`<rdf:Bag/>`). ExifTool writes no empty list of its own accord (it can add one
// empty entry, which readers take for one empty keyword) and drops one it finds when it rewrites
// the file. So a save that leaves a sidecar's list empty has ExifTool write an empty entry, then
// turns the list of empty entries into the empty list; a later save of other fields into that
// sidecar does the same, so the list stays.
// Thread-safety: pure functions, and one file rewrite that the caller keeps to one writer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace phorvex {

// True when the XMP text `xmp` holds an empty keyword list.
bool holds_empty_keyword_list(std::string_view xmp);

// `xmp` with a keyword list made only of empty entries turned into the empty list; none when it
// holds no such list.
std::optional<std::string> with_empty_keyword_list(std::string_view xmp);

// Rewrites the sidecar at `path` (a regular file) that way when it holds such a list; keeps its
// permissions. Throws Error with the system's text when it can't be read or replaced.
void empty_sidecar_keyword_list(const std::string& path);

}  // namespace phorvex
